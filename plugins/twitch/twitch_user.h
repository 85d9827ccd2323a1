// twitch::User: the linked account's user id, login and display name, read from the Helix
// users endpoint whenever the access token changes. Main thread.
// Signals: user_id_changed, user_login_changed, user_name_changed.
#pragma once

#include <QObject>
#include <QPointer>
#include <QJsonObject>
#include <QUrl>

#include <functional>

namespace luma::plugins {
class Auth;
class AuthResponse;
}

namespace twitch {

class User : public QObject {
    Q_OBJECT
public:
    User(luma::plugins::Auth& auth, std::function<QString()> api_base);

    const QByteArray& id() const { return id_; }
    const QByteArray& login() const { return login_; }
    const QByteArray& name() const { return name_; }

    // From now on the details are fetched with every new access token, and now if there is
    // one. Called once every preference is in place, so the request reaches the right host.
    void follow_token();
    // Asks for the details of the account the current token belongs to.
    void fetch();

signals:
    void user_id_changed();
    void user_login_changed();
    void user_name_changed();

private:
    void set(const QByteArray& id, const QByteArray& login, const QByteArray& name);

    luma::plugins::Auth& auth_;
    std::function<QString()> api_base_;
    QByteArray id_, login_, name_;
    QPointer<luma::plugins::AuthResponse> pending_;
};

// The first element of a Helix answer's "data" array; empty when there is none.
QJsonObject first_data(const QByteArray& body);

} // namespace twitch
