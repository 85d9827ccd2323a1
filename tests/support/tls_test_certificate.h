// A self-signed certificate for 127.0.0.1, made with openssl the first time a test asks for
// it and kept for the rest of the process. Main thread.
#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace luma::test {

struct TlsTestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};

// Fails the process when openssl is missing: tests that need TLS cannot run without it.
const TlsTestCertificate& tls_test_certificate();

} // namespace luma::test
