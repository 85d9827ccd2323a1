// twitch::User: the linked account's user id, login and display name. At start it checks the
// stored token with the identity service, then reads the details from the Helix users
// endpoint, as it does with every new token; the check runs again every hour, as Twitch asks
// of every app, and a token it refuses is renewed. When the users endpoint fails after a good check, the id and login
// come from the check. Until the details arrive they are asked for again, waiting 1 s, then
// twice as long each time, at most a minute; work that needs them (an API call with the
// broadcaster's id, EventSub subscriptions) waits for them. Main thread.
// Signals: user_id_changed, user_login_changed, user_name_changed.
#pragma once

#include "twitch_service.h"
#include "wait_list.h"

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
    bool known() const { return !id_.isEmpty(); }

    // Checks the current token now, if there is one, and every hour; fetches the details now
    // and with every new access token. Called once every preference is in place, so the requests
    // reach the right hosts.
    void follow_token();
    // Checks the current token, then asks for the details of the account it belongs to.
    void fetch();
    // Runs work once the details are known, at once when they are. what names the work in
    // the log; it is dropped unrun when context goes, when the details take more than a
    // minute, or when the account is unlinked.
    void when_known(const QByteArray& what, QObject* context, std::function<void()> work);
    // The waiting work's clock (tests move it).
    void set_clock(luma::plugins::WaitList::Clock clock) { waiting_.set_clock(std::move(clock)); }

signals:
    void user_id_changed();
    void user_login_changed();
    void user_name_changed();

private:
    void check_token(bool then_details);
    void on_checked(QNetworkReply& reply);
    void fetch_details();
    void on_details(QNetworkReply& reply);
    void retry_later();
    // The account was unlinked: its details and the work waiting for them go.
    void forget();
    void set(const QByteArray& id, const QByteArray& login, const QByteArray& name);

    luma::plugins::Auth& auth_;
    ServiceSource service_;
    QByteArray id_, login_, name_;
    // What the last good token check said.
    QByteArray checked_id_, checked_login_;
    QPointer<luma::plugins::AuthResponse> checking_;
    QPointer<luma::plugins::AuthResponse> pending_;
    QTimer check_timer_;
    QTimer retry_timer_;
    int attempts_ = 0;
    bool details_after_check_ = false;
    luma::plugins::WaitList waiting_{"Twitch", "the account's details"};
};

// The wait before asking for the details again: 1 s, doubling with every failure in a row,
// at most 60 s. Pure.
int details_retry_delay_ms(int attempt);

// The first element of a Helix answer's "data" array; empty when there is none.
QJsonObject first_data(const QByteArray& body);

} // namespace twitch
