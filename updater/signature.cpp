/*
 * Implements detached Ed25519 manifest signatures with OpenSSL. signature_url finds the ".sig"
 * file beside a manifest. read_public_key and verify_signature turn base64 text into raw bytes and
 * check it against one key. signing_key tries a list of keys and words any failure for the user.
 * fingerprint shortens a key for display, and compiled_update_keys parses the key list built into
 * the program. None of these functions keeps any state.
 */
#include "signature.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <memory>

namespace luma::updater {

namespace {

// Raw Ed25519 sizes are a 32-byte public key and a 64-byte signature; any other length is refused
// before OpenSSL is called.
constexpr qsizetype key_size = 32;
constexpr qsizetype signature_size = 64;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

} // namespace

QUrl signature_url(const QUrl& manifest_url)
{
    QUrl url = manifest_url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    url.setPath(url.path() + QStringLiteral(".sig"));
    return url;
}

PublicKey read_public_key(const QByteArray& base64)
{
    // Trimming accepts a trailing newline, as in a .pub file. Any invalid base64 character aborts
    // decoding, which yields an empty key.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == key_size ? *decoded : PublicKey();
}

bool verify_signature(const QByteArray& message, const QByteArray& signature, const PublicKey& key)
{
    const auto raw = QByteArray::fromBase64Encoding(signature.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!raw || raw.decoded.size() != signature_size || key.size() != key_size)
        return false;
    Key pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size())),
             EVP_PKEY_free);
    Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A null digest is required for Ed25519, which hashes internally and is verified in one
    // EVP_DigestVerify call rather than in update steps.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(raw.decoded.constData()), size_t(raw.decoded.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()))
        == 1;
}

PublicKey signing_key(const QByteArray& message, const QByteArray& signature, const QList<PublicKey>& keys,
                      QString& reason)
{
    // The reasons are checked in this order: no keys at all, then a blank signature, then no key
    // that verifies.
    if (keys.isEmpty()) {
        reason = QStringLiteral("cannot be checked: no key is trusted for it");
        return {};
    }
    if (signature.trimmed().isEmpty()) {
        reason = QStringLiteral("is not signed");
        return {};
    }
    // Keys are tried in list order, and the first one that verifies is returned.
    for (const PublicKey& key : keys) {
        if (verify_signature(message, signature, key))
            return key;
    }
    reason = QStringLiteral("is not signed by a trusted key");
    return {};
}

QString fingerprint(const PublicKey& key)
{
    // Sixteen hex digits make the first 64 bits, which are shown as four groups such as "1a2b 3c4d
    // 5e6f 7a8b".
    const QByteArray hex = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups << QString::fromLatin1(hex.mid(i, 4));
    return groups.join(' ');
}

QList<PublicKey> compiled_update_keys()
{
    QList<PublicKey> keys;
    // LUMA_UPDATE_KEYS: the base64 keys of dist/update-keys/*.pub (and of the configure option
    // LUMA_EXTRA_UPDATE_KEY in test and staging builds), separated by spaces.
    for (const QByteArray& text : QByteArray(LUMA_UPDATE_KEYS).split(' ')) {
        // Empty pieces from repeated spaces and text that is not a 32-byte key both read as empty
        // and are skipped.
        if (const PublicKey key = read_public_key(text); !key.isEmpty())
            keys << key;
    }
    return keys;
}

} // namespace luma::updater
