// Signed manifests: every manifest comes with a detached Ed25519 signature (base64) of its
// exact bytes, at the manifest's path + ".sig". The program's own manifest must be signed by a
// key compiled in from dist/update-keys/*.pub; a plugin's by its maker's key, pinned at its
// first install. Pure functions, any thread.
//
// Why a key and not only TLS: whoever controls the update server, or holds a certificate
// issued for it by mistake, could otherwise make the program download and run anything.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace luma::updater {

// Raw 32-byte Ed25519 public keys.
using PublicKey = QByteArray;

// Where the signature of the manifest at url is: its path + ".sig", without query or fragment.
QUrl signature_url(const QUrl& manifest_url);

// A base64 public key read into its 32 bytes; empty when it is not one.
PublicKey read_public_key(const QByteArray& base64);

// Whether signature (base64, as served) is key's signature of message.
bool verify_signature(const QByteArray& message, const QByteArray& signature, const PublicKey& key);

// Which of keys signed message; empty when none did. On failure says why in reason, in words
// for the user that follow "The manifest " ("is not signed by a trusted key").
PublicKey signing_key(const QByteArray& message, const QByteArray& signature, const QList<PublicKey>& keys,
                      QString& reason);

// A short, readable form of key for the user to compare ("1a2b 3c4d ..."): its SHA-256, in
// groups of four hexadecimal digits, the first 64 bits.
QString fingerprint(const PublicKey& key);

// The keys this build trusts for the program's own manifest.
QList<PublicKey> compiled_update_keys();

} // namespace luma::updater
