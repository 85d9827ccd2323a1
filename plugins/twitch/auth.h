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

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace luma::plugins {

// The answer to one sent request; finished is emitted once with the final reply, and the
// object goes right after.
class AuthResponse : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void finished(QNetworkReply& reply);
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
    // Forgets both tokens; requests still waiting keep waiting for a new link.
    void disconnect_account();
    // Renews the access token with the refresh token.
    void refresh();

    // method: "GET", "POST", "PATCH" or "DELETE"; body: JSON or empty. Sent once an access
    // token exists. Returns: owned by Auth, gone after finished.
    AuthResponse* send(const QByteArray& method, const QUrl& url, const QByteArray& body = {});

    // How long the retry after a failed renewal waits (tests shorten it).
    void set_retry_range(int first_ms, int spread_ms);

signals:
    void state_changed();
    void access_token_changed();
    void refresh_token_changed();

private:
    enum class Failure { retry_later, ask_again, plain };
    struct Request;

    void set_state(int state);
    void set_access_token(const QByteArray& token);
    void set_refresh_token(const QByteArray& token);
    void link_succeeded(const QByteArray& access_token, const QByteArray& refresh_token);
    void session_failed(Failure failure);
    void refresh_finished(QNetworkReply* reply);
    void flush_waiting();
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
    QList<std::shared_ptr<Request>> waiting_;
};

} // namespace luma::plugins
