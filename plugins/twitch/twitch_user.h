// twitch::User: the linked account's user id, login and display name. With every new access
// token it checks the token with the identity service, then reads the details from the Helix
// users endpoint; the check runs again every hour, as Twitch asks of every app, and a token
// it refuses is renewed. When the users endpoint fails after a good check, the id and login
// come from the check. Main thread.
// Signals: user_id_changed, user_login_changed, user_name_changed.
#pragma once

#include "twitch_service.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace luma::plugins {
class Auth;
class AuthResponse;
}

namespace twitch {

class User : public QObject {
    Q_OBJECT
public:
    // Where the services are, asked for each request so a changed preference holds.
    using ServiceSource = std::function<TwitchService()>;

    User(luma::plugins::Auth& auth, ServiceSource service);

    const QByteArray& id() const { return id_; }
    const QByteArray& login() const { return login_; }
    const QByteArray& name() const { return name_; }

    // From now on the token is checked and the details fetched with every new access token,
    // and now if there is one. Called once every preference is in place, so the requests
    // reach the right hosts.
    void follow_token();
    // Checks the current token, then asks for the details of the account it belongs to.
    void fetch();

signals:
    void user_id_changed();
    void user_login_changed();
    void user_name_changed();

private:
    void check_token(bool then_details);
    void on_checked(QNetworkReply& reply, bool then_details);
    void fetch_details();
    void on_details(QNetworkReply& reply);
    void set(const QByteArray& id, const QByteArray& login, const QByteArray& name);

    luma::plugins::Auth& auth_;
    ServiceSource service_;
    QByteArray id_, login_, name_;
    // What the last good token check said.
    QByteArray checked_id_, checked_login_;
    QPointer<luma::plugins::AuthResponse> checking_;
    QPointer<luma::plugins::AuthResponse> pending_;
    QTimer check_timer_;
};

// The first element of a Helix answer's "data" array; empty when there is none.
QJsonObject first_data(const QByteArray& body);

} // namespace twitch
