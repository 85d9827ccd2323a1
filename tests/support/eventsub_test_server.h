// EventSubTestServer: Twitch's EventSub WebSocket server for tests, on 127.0.0.1, with the
// subscription endpoint of the Helix API served by an HttpTestServer. It speaks the real
// protocol: a session_welcome with a new session id on each connection (keep-alive time as
// set), session_keepalive after each quiet keep-alive time unless told to be silent,
// notifications to the session holding a subscription of their type, session_reconnect to a
// URL whose connection takes over the session and its subscriptions, revocations, and the
// close codes. Every message carries its metadata object as Twitch documents it.
// POST /helix/eventsub/subscriptions is answered 202 for a websocket transport naming a
// session that is open, 400 otherwise; DELETE ?id= removes one (204) or answers 404.
//
// Main thread. Owns its connections. Signals: subscribed after each subscription made;
// session_opened after each welcome.
#pragma once

#include "http_test_server.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QWebSocketServer>

namespace luma::test {

class EventSubTestServer : public QObject {
    Q_OBJECT
public:
    struct Subscription {
        QByteArray id;
        QString type;
        QString version;
        QJsonObject condition;
        QByteArray session;
        qint64 ms_after_welcome; // from the session's welcome to the request
    };

    EventSubTestServer();
    ~EventSubTestServer() override;

    bool listen();
    // "ws://127.0.0.1:PORT/ws".
    QByteArray url() const;
    // Answers the subscription endpoint on api from now on (other paths as before).
    void serve_subscriptions(HttpTestServer& api);

    // Sent in each welcome; 0 sends none.
    int keepalive_seconds = 10;
    // No keep-alive messages (a server gone quiet).
    bool silent = false;
    // A reconnect URL's connection is closed with 4007 (invalid reconnect), unwelcomed.
    bool refuse_reconnect = false;

    QList<Subscription> subscriptions;
    QStringList deleted; // ids
    int connections() const { return connections_; }
    int open_sessions() const { return int(sessions_.size()); }
    QList<QByteArray> session_ids() const;

    // A notification of type to the session subscribed to it; false when none is. Id and time
    // are Twitch's metadata (empty id: a new one; invalid time: now).
    bool notify(const QString& type, const QJsonObject& event, const QByteArray& id = {},
                const QDateTime& sent = {});
    // The same notification to every open session (the old and new socket of a reconnect).
    void notify_all(const QString& type, const QJsonObject& event, const QByteArray& id);
    // session_reconnect to every open session; the URL's connection takes the session over.
    void ask_to_reconnect();
    // A revocation of type's subscription with this status; the subscription goes.
    bool revoke(const QString& type, const QString& status);
    void close_sessions(int code, const QString& reason = {});
    void send_text(const QString& text);

signals:
    void subscribed();
    void session_opened();

private:
    struct Session {
        QWebSocket* socket;
        QByteArray id;
        QElapsedTimer since_welcome;
        QTimer* keepalive;
    };

    void on_connection();
    void send(Session& session, const QString& type, const QJsonObject& payload,
              const QJsonObject& extra_metadata = {}, const QByteArray& id = {}, const QDateTime& sent = {});
    Session* session(const QByteArray& id);
    std::optional<HttpAnswer> answer(const RecordedRequest& request);

    QWebSocketServer server_;
    QList<Session> sessions_;
    int connections_ = 0;
    int next_id_ = 0;
};

} // namespace luma::test
