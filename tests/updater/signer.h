// Signer: an Ed25519 key pair made for one test, and the manifests it publishes: each gets an
// expiry and a sequence unless it has them, and is served with its signature beside it, as a
// maker's update server would. Main thread.
#pragma once

#include "updater/signature.h"

#include <QJsonObject>

namespace luma::test {

class HttpServer;

class Signer {
public:
    Signer();
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    updater::PublicKey public_key() const;
    // The base64 signature of message.
    QByteArray sign(const QByteArray& message) const;
    // The manifest as published: "expires" an hour from now and "sequence" 1 unless given.
    static QByteArray published(QJsonObject manifest);
    // Serves published(manifest) at path and its signature at path + ".sig"; returns the body.
    QByteArray publish(HttpServer& server, const QByteArray& path, const QJsonObject& manifest) const;

private:
    struct Key;
    Key* key_;
};

} // namespace luma::test
