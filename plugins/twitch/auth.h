// luma::plugins::Auth: the link to one account of a web service (the broadcaster's Twitch
// account). Links it through the user's browser and a local callback server, keeps the access
// and refresh tokens, renews them through the token exchange server, and sends API requests
// with the account's headers, holding them back while no valid token exists. Main thread.
//
// States: 0 not linked, 1 connection error, 2 connecting (linking or renewing), 3 linked.
// Signals: state_changed, access_token_changed, refresh_token_changed.
// Tokens never reach the log.
#pragma once

#include "auth_provider.h"
#include "callback_server.h"
#include "wait_list.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace luma::plugins {

// The answer to one sent request; finished is emitted once with the final reply, or dropped
// when the request was given up unsent, and the object goes right after.
class AuthResponse : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void finished(QNetworkReply& reply);
    void dropped();
};

class Auth : public QObject {
    Q_OBJECT
public:
    enum State { NotLinked = 0, ConnectionError = 1, Connecting = 2, Linked = 3 };

    explicit Auth(std::unique_ptr<AuthProvider> provider, CallbackLimits limits = {},
                  QObject* parent = nullptr);
    ~Auth() override;

    int state() const { return state_; }
    const QByteArray& access_token() const { return access_token_; }
    const QByteArray& refresh_token() const { return refresh_token_; }
    // The authorization page of the running link, for a user whose browser did not open.
    const QUrl& linking_url() const { return linking_url_; }

    // Tokens read from the preferences: an access token makes the link usable at once.
    void set_tokens(const QByteArray& access_token, const QByteArray& refresh_token);

    void start_linking();
    void cancel_linking();
    // Forgets both tokens; requests still waiting are dropped, each logged.
    void disconnect_account();
    // Renews the access token with the refresh token.
    void refresh();
    // A service refused the access token (a chat login, the token check): it is renewed as
    // after a 401. renewed: the refused token is one renewed after an earlier refusal; then
    // the link itself is broken and the user is asked to link again.
    void refuse_access_token(bool renewed);
    // A renewal is running or one is due; false after Cancel stopped them.
    bool retrying() const { return refreshing_ || retry_timer_.isActive(); }
    // The access token was refused and renewing it failed: sessions that use it must end.
    // False again once new tokens arrive.
    bool token_invalid() const { return invalid_; }
    // Checks the access token: GET url with "Authorization: OAuth " + the token, sent at once
    // (no waiting). Returns: owned by Auth, gone after finished; null without a token.
    AuthResponse* check_token(const QUrl& url);

    // method: "GET", "POST", "PATCH" or "DELETE"; body: JSON or empty. Sent once an access
    // token exists; dropped (logged) when none comes within a minute or the account is
    // unlinked. Returns: owned by Auth, gone after finished or dropped.
    AuthResponse* send(const QByteArray& method, const QUrl& url, const QByteArray& body = {});

    // How long the retry after a failed renewal waits (tests shorten it).
    void set_retry_range(int first_ms, int spread_ms);
    // The limit on every HTTP exchange, from sending to the last byte of the answer; one that
    // runs out fails like lost network (tests shorten it).
    void set_exchange_limit(int ms) { exchange_limit_ms_ = ms; }
    // The clock the waiting requests' limit is measured on (tests move it).
    void set_clock(WaitList::Clock clock) { waiting_.set_clock(std::move(clock)); }

signals:
    void state_changed();
    void access_token_changed();
    void refresh_token_changed();

private:
    // retry_later drops the access token, server_trouble keeps both tokens.
    enum class Failure { retry_later, server_trouble, ask_again, plain };
    static Failure failure_of(QNetworkReply::NetworkError error, int status);
    struct Request;

    void set_state(int state);
    void set_access_token(const QByteArray& token);
    void set_refresh_token(const QByteArray& token);
    void link_succeeded(const QByteArray& access_token, const QByteArray& refresh_token);
    void session_failed(Failure failure);
    void refresh_finished(QNetworkReply* reply);
    void stop_refresh();
    void flush_waiting();
    void hold(const std::shared_ptr<Request>& request);
    void transmit(const std::shared_ptr<Request>& request);
    void request_finished(const std::shared_ptr<Request>& request, QNetworkReply* reply);
    QByteArray log_name() const { return provider_->name().toUtf8(); }

    std::unique_ptr<AuthProvider> provider_;
    CallbackLimits limits_;
    QNetworkAccessManager network_;
    int state_ = NotLinked;
    QByteArray access_token_;
    QByteArray refresh_token_;
    QUrl linking_url_;
    // The link session: kept until the next one so its last answer can still be written.
    std::unique_ptr<CallbackServer> callback_;
    QPointer<QNetworkReply> refreshing_;
    QTimer retry_timer_;
    int retry_first_ms_ = 30000;
    int retry_spread_ms_ = 30000;
    int exchange_limit_ms_ = 30000;
    // Requests waiting for an access token.
    WaitList waiting_;
    // The access token was refused: a failed renewal makes it invalid.
    bool refused_ = false;
    bool invalid_ = false;
};

} // namespace luma::plugins
