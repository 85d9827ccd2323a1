// The password check of the remote-control protocol: a challenge-response in which the
// password never crosses the wire. Pure functions; any thread.
//
// The server sends a random salt and a random challenge; the client answers with
// base64(sha256(base64(sha256(password + salt)) + challenge)), the scheme clients of other
// streaming tools' websocket APIs already implement.
#pragma once

#include <QByteArray>

namespace luma::remote {

// The answer a client that knows password gives to salt and challenge.
QByteArray auth_answer(const QByteArray& password, const QByteArray& salt,
                       const QByteArray& challenge);
// Base64 of 32 bytes from the system's random source: a salt or a challenge.
QByteArray random_token();
// length characters from letters and digits, from the system's random source.
QByteArray random_password(int length);
// Compares in a time that does not depend on where the texts differ.
bool same_secret(const QByteArray& a, const QByteArray& b);

} // namespace luma::remote
