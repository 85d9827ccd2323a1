// read_channel_list: one GET of a Helix list that belongs to the linked channel
// (<api>/helix/<path>?broadcaster_id=<id>), sent through the account's Auth so that an
// expired token is renewed. read gets the answer's "data" array, only while the account is
// still the one asked for; a failure is logged with what was read. Main thread; context
// ends the wait when it goes.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QPointer>
#include <QString>

#include <functional>

namespace luma::plugins {
class Auth;
class AuthResponse;
}

namespace twitch {

class User;

QPointer<luma::plugins::AuthResponse> read_channel_list(QObject* context, luma::plugins::Auth& auth,
                                                        User& user, const QString& url,
                                                        const char* what,
                                                        std::function<void(const QJsonArray&)> read);

} // namespace twitch
