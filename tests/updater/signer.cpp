/*
 * Holds one Ed25519 key, generated with OpenSSL in the constructor and freed in the destructor,
 * behind a private struct so the header needs no OpenSSL types. public_key exports the 32 raw
 * public bytes, sign makes a 64-byte signature and returns it in base64, and publish serves the
 * body that published builds together with its signature at the same path plus ".sig".
 */
#include "signer.h"

#include "support/http_server.h"

#include <QDateTime>
#include <QJsonDocument>

#include <openssl/evp.h>

namespace luma::test {

struct Signer::Key {
    EVP_PKEY* pkey = nullptr;
};

Signer::Signer() : key_(new Key)
{
    key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
}

Signer::~Signer()
{
    EVP_PKEY_free(key_->pkey);
    delete key_;
}

updater::PublicKey Signer::public_key() const
{
    QByteArray raw(32, '\0');
    size_t size = size_t(raw.size());
    EVP_PKEY_get_raw_public_key(key_->pkey, reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
}

QByteArray Signer::sign(const QByteArray& message) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t size = size_t(signature.size());
    // Ed25519 signs the whole message in one pass, so no digest is named and EVP_DigestSign is
    // used in place of separate update and final calls.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_->pkey);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    EVP_MD_CTX_free(context);
    // Base64 turns the 64 signature bytes into 88 characters.
    return signature.toBase64();
}

QByteArray Signer::published(QJsonObject manifest)
{
    if (!manifest.contains("expires"))
        manifest.insert("expires", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODateWithMs));
    if (!manifest.contains("sequence"))
        manifest.insert("sequence", 1);
    return QJsonDocument(manifest).toJson();
}

QByteArray Signer::publish(HttpServer& server, const QByteArray& path, const QJsonObject& manifest) const
{
    const QByteArray body = published(manifest);
    server.serve(path, body);
    server.serve(path + ".sig", sign(body));
    return body;
}

} // namespace luma::test
