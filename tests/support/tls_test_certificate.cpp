#include "tls_test_certificate.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace luma::test {

namespace {

TlsTestCertificate generate()
{
    QTemporaryDir dir;
    const QString cert_path = dir.filePath("cert.pem");
    const QString key_path = dir.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-keyout", key_path, "-out", cert_path});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        qFatal("openssl could not make a test certificate: %s", openssl.readAllStandardError().constData());
    QFile cert(cert_path);
    QFile key(key_path);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qFatal("openssl wrote no test certificate");
    // Both files are read while dir is still alive, because its destructor deletes them when
    // generate returns.
    return {QSslCertificate(cert.readAll()), QSslKey(key.readAll(), QSsl::Ec)};
}

} // namespace

const TlsTestCertificate& tls_test_certificate()
{
    static const TlsTestCertificate made = generate();
    return made;
}

} // namespace luma::test
