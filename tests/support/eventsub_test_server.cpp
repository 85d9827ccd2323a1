/*
 * Runs a local WebSocket server that behaves like EventSub. Each accepted socket becomes a Session
 * with a generated id, a welcome message and its own keep-alive timer, and the public
 * subscriptions list ties subscriptions to sessions by that id. Every outgoing message goes
 * through send, which builds the metadata object and restarts that session's keep-alive timer. The
 * HTTP side is answered by answer once serve_subscriptions has wrapped an HttpTestServer's
 * responder, and a socket's disconnect removes its session together with all of its subscriptions.
 * next_id_ numbers sessions, subscriptions and generated message ids alike, so no number is used
 * twice.
 */
#include "eventsub_test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QWebSocket>

namespace luma::test {

namespace {

// Appends fixed digits after the milliseconds to get nine fractional digits; 12:00:00.250 becomes
// "12:00:00.250123456Z".
QString rfc3339(const QDateTime& time)
{
    // Twitch writes nanoseconds.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("123456Z");
}

// Shared by notifications, revocations and POST answers; status is a parameter because a
// revocation reports its own, and created_at is the time of this call, not of the subscription.
QJsonObject subscription_json(const EventSubTestServer::Subscription& subscription, const QString& status)
{
    return {{"id", QString::fromUtf8(subscription.id)},
            {"status", status},
            {"type", subscription.type},
            {"version", subscription.version},
            {"cost", 0},
            {"condition", subscription.condition},
            {"transport", QJsonObject{{"method", "websocket"}, {"session_id", QString::fromUtf8(subscription.session)}}},
            {"created_at", rfc3339(QDateTime::currentDateTimeUtc())}};
}

} // namespace

EventSubTestServer::EventSubTestServer() : server_("eventsub test server", QWebSocketServer::NonSecureMode)
{
    connect(&server_, &QWebSocketServer::newConnection, this, &EventSubTestServer::on_connection);
}

EventSubTestServer::~EventSubTestServer()
{
    // Disconnecting this object first removes the disconnected handler, so an abort that emits
    // disconnected cannot edit sessions_ while this loop walks it; sockets and timers are raw
    // pointers deleted here.
    for (Session& open : sessions_) {
        open.socket->disconnect(this);
        open.socket->abort();
        delete open.socket;
        delete open.keepalive;
    }
}

bool EventSubTestServer::listen()
{
    // Loopback only; with no port given, the system picks a free one.
    return server_.listen(QHostAddress::LocalHost);
}

QByteArray EventSubTestServer::url() const
{
    // Uses whatever port listen obtained, so it is only meaningful after listen returned true.
    return "ws://127.0.0.1:" + QByteArray::number(server_.serverPort()) + "/ws";
}

QList<QByteArray> EventSubTestServer::session_ids() const
{
    QList<QByteArray> ids;
    for (const Session& open : sessions_)
        ids << open.id;
    return ids;
}

EventSubTestServer::Session* EventSubTestServer::session(const QByteArray& id)
{
    for (Session& open : sessions_)
        if (open.id == id)
            return &open;
    return nullptr;
}

void EventSubTestServer::on_connection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QWebSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        const QUrlQuery query(socket->requestUrl());
        // A reconnect URL's connection takes over the old session's subscriptions.
        const QByteArray takes_over = query.queryItemValue("reconnect").toUtf8();
        // A refused reconnect still counts in connections_ but never becomes a session or gets a
        // welcome; the socket deletes itself once closed.
        if (!takes_over.isEmpty() && refuse_reconnect) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCode(4007), QStringLiteral("invalid reconnect"));
            continue;
        }
        // Ids look like "session-3", taking the next shared counter value.
        Session opened{socket, "session-" + QByteArray::number(++next_id_), {}, new QTimer};
        // Subscriptions move to the new session before the old socket closes, so the old socket's
        // disconnect handler finds none left to remove.
        for (Subscription& subscription : subscriptions)
            if (!takes_over.isEmpty() && subscription.session == takes_over)
                subscription.session = opened.id;
        // Read by answer to fill ms_after_welcome for each subscription this session makes.
        opened.since_welcome.start();
        sessions_.append(opened);
        const QByteArray id = opened.id;
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            // Searches by socket rather than by a stored index, because indices shift as other
            // sessions close.
            for (qsizetype i = 0; i < sessions_.size(); ++i) {
                if (sessions_[i].socket != socket)
                    continue;
                // A closed session's subscriptions end with it.
                const QByteArray gone = sessions_[i].id;
                subscriptions.removeIf([&](const Subscription& s) { return s.session == gone; });
                delete sessions_[i].keepalive;
                sessions_.removeAt(i);
                break;
            }
            socket->deleteLater();
        });
        QTimer* keepalive = opened.keepalive;
        // Clamped to at least one second, so keepalive_seconds of 0 still sends keep-alives every
        // second while the welcome carries no timeout.
        keepalive->setInterval(qMax(1, keepalive_seconds) * 1000);
        // Captures the id rather than a Session pointer because sessions_ can reallocate; silent
        // is checked at each timeout, so a test can change it at any time.
        connect(keepalive, &QTimer::timeout, this, [this, id] {
            if (Session* open = session(id); open && !silent)
                send(*open, "session_keepalive", {});
        });
        keepalive->start();
        // last() is the session appended just above; the timeout field is null when
        // keepalive_seconds is 0 or negative.
        send(sessions_.last(), "session_welcome",
             {{"session", QJsonObject{{"id", QString::fromUtf8(id)},
                                      {"status", "connected"},
                                      {"connected_at", rfc3339(QDateTime::currentDateTimeUtc())},
                                      {"keepalive_timeout_seconds", keepalive_seconds > 0 ? QJsonValue(keepalive_seconds) : QJsonValue()},
                                      {"reconnect_url", QJsonValue()}}}});
        emit session_opened();
    }
}

void EventSubTestServer::send(Session& session, const QString& type, const QJsonObject& payload,
                              const QJsonObject& extra_metadata, const QByteArray& id, const QDateTime& sent)
{
    // Generated ids look like "m-7" and use the shared counter.
    QJsonObject metadata{{"message_id", QString::fromUtf8(id.isEmpty() ? "m-" + QByteArray::number(++next_id_) : id)},
                         {"message_type", type},
                         {"message_timestamp", rfc3339(sent.isValid() ? sent : QDateTime::currentDateTimeUtc())}};
    // Inserted after the defaults, so an extra key overrides one of the three standard fields.
    for (auto it = extra_metadata.begin(); it != extra_metadata.end(); ++it)
        metadata.insert(it.key(), it.value());
    session.socket->sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"metadata", metadata}, {"payload", payload}}).toJson()));
    // Restarting here makes a keep-alive mean the session has been quiet for a full interval.
    session.keepalive->start();
}

bool EventSubTestServer::notify(const QString& type, const QJsonObject& event, const QByteArray& id,
                                const QDateTime& sent)
{
    // Only the first matching subscription whose session is still open receives it; entries tied
    // to vanished sessions are skipped.
    for (const Subscription& subscription : subscriptions) {
        Session* open = session(subscription.session);
        if (subscription.type != type || !open)
            continue;
        send(*open, "notification", {{"subscription", subscription_json(subscription, "enabled")}, {"event", event}},
             {{"subscription_type", type}, {"subscription_version", subscription.version}}, id, sent);
        return true;
    }
    return false;
}

void EventSubTestServer::notify_all(const QString& type, const QJsonObject& event, const QByteArray& id)
{
    for (Session& open : sessions_) {
        // A made-up subscription that is not added to subscriptions, so every open session gets
        // the message whether subscribed or not.
        const Subscription any{"sub-any", type, "1", {}, open.id, 0};
        send(open, "notification", {{"subscription", subscription_json(any, "enabled")}, {"event", event}},
             {{"subscription_type", type}, {"subscription_version", "1"}}, id);
    }
}

void EventSubTestServer::ask_to_reconnect()
{
    for (Session& open : sessions_) {
        // The old session id in the query is what on_connection reads to move the subscriptions to
        // the new socket.
        const QString url = QString::fromUtf8(this->url()) + QStringLiteral("?reconnect=") + QString::fromUtf8(open.id);
        send(open, "session_reconnect",
             {{"session", QJsonObject{{"id", QString::fromUtf8(open.id)},
                                      {"status", "reconnecting"},
                                      {"keepalive_timeout_seconds", QJsonValue()},
                                      {"reconnect_url", url},
                                      {"connected_at", rfc3339(QDateTime::currentDateTimeUtc())}}}});
    }
}

bool EventSubTestServer::revoke(const QString& type, const QString& status)
{
    // Removes only the first match, after sending, so the holder's session still receives the
    // revocation; the session itself stays open.
    for (qsizetype i = 0; i < subscriptions.size(); ++i) {
        Session* open = session(subscriptions[i].session);
        if (subscriptions[i].type != type || !open)
            continue;
        send(*open, "revocation", {{"subscription", subscription_json(subscriptions[i], status)}},
             {{"subscription_type", type}, {"subscription_version", subscriptions[i].version}});
        subscriptions.removeAt(i);
        return true;
    }
    return false;
}

void EventSubTestServer::close_sessions(int code, const QString& reason)
{
    // Sessions and their subscriptions leave only when each socket's disconnected handler runs,
    // not here.
    for (const Session& open : sessions_)
        open.socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void EventSubTestServer::send_text(const QString& text)
{
    // Raw text with no metadata; it bypasses send, so keep-alive timers are not restarted.
    for (Session& open : sessions_)
        open.socket->sendTextMessage(text);
}

void EventSubTestServer::serve_subscriptions(HttpTestServer& api)
{
    // Chains onto the previous responder captured by value: other paths go to it, or get nullopt
    // when there was none.
    api.responder = [this, previous = api.responder](const RecordedRequest& request) -> std::optional<HttpAnswer> {
        if (request.url.path() == "/helix/eventsub/subscriptions")
            return answer(request);
        return previous ? previous(request) : std::nullopt;
    };
}

std::optional<HttpAnswer> EventSubTestServer::answer(const RecordedRequest& request)
{
    // The id is recorded in deleted even when no subscription has it.
    if (request.method == "DELETE") {
        const QByteArray id = QUrlQuery(request.url).queryItemValue("id").toUtf8();
        deleted << QString::fromUtf8(id);
        const qsizetype removed = subscriptions.removeIf([&](const Subscription& s) { return s.id == id; });
        if (removed == 0)
            return HttpAnswer{404, R"({"error":"Not Found","status":404,"message":"subscription not found"})"};
        return HttpAnswer{204, {}};
    }
    // A malformed body gives an empty object, hence an empty session id, no open session and a
    // 400; any method besides DELETE and POST also ends in 400.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QJsonObject transport = body.value("transport").toObject();
    const QByteArray session_id = transport.value("session_id").toString().toUtf8();
    Session* open = session(session_id);
    if (request.method != "POST" || transport.value("method").toString() != "websocket" || !open)
        return HttpAnswer{400, R"({"error":"Bad Request","status":400,"message":"invalid transport"})"};
    const Subscription made{"sub-" + QByteArray::number(++next_id_), body.value("type").toString(),
                            body.value("version").toString(), body.value("condition").toObject(), session_id,
                            open->since_welcome.elapsed()};
    subscriptions.append(made);
    // Emitted before the HTTP answer is returned to the client.
    emit subscribed();
    // total counts subscriptions across all sessions, not only this one.
    const QJsonObject answer{{"data", QJsonArray{subscription_json(made, "enabled")}},
                             {"total", subscriptions.size()}, {"total_cost", 0}, {"max_total_cost", 10000}};
    return HttpAnswer{202, QJsonDocument(answer).toJson(QJsonDocument::Compact)};
}

} // namespace luma::test
