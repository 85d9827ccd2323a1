/*
 * Carries one websocket client through the remote-control handshake and then relays its requests.
 * The constructor sends a hello with a fresh salt and challenge and starts a deadline. The first
 * text frame must be an identify whose answer matches, or the socket is closed with a custom code.
 * After identification each text frame is checked by RateWindow against an elapsed-time clock. It
 * is then either emitted as received_request or answered directly with a failure. respond and
 * send_event wrap payloads in the op-tagged JSON objects the client reads.
 */
#include "connection.h"

#include "auth.h"
#include "server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QWebSocket>

namespace luma::remote {

Connection::Connection(QWebSocket* socket, Password password, int identify_limit_ms,
                       QObject* parent)
    : QObject(parent), socket_(socket), password_(std::move(password)), salt_(random_token()),
      challenge_(random_token())
{
    // The server made the socket its child; this connection owns it now.
    socket_->setParent(nullptr);
    // Both limits use the server's maximum, so the socket rejects an oversized message before
    // receive sees it.
    socket_->setMaxAllowedIncomingFrameSize(Server::max_message_size);
    socket_->setMaxAllowedIncomingMessageSize(Server::max_message_size);
    // rate_ timestamps are milliseconds on this monotonic clock since the connection began, as
    // RateWindow::admit expects.
    clock_.start();
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &Connection::receive);
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this] {
        // A binary frame before identification ends the connection just like a non-identify text
        // frame; afterwards it gets an error response with a null id, since nothing was parsed to
        // give one.
        if (!identified_)
            close(not_identified, QStringLiteral("not identified"));
        else
            respond({}, Reply::failure(error::invalid_json, QStringLiteral("binary frames are not read")));
    });
    connect(socket_.get(), &QWebSocket::disconnected, this, &Connection::closed);
    identify_deadline_.setSingleShot(true);
    connect(&identify_deadline_, &QTimer::timeout, this,
            [this] { close(not_identified, QStringLiteral("not identified in time")); });
    // Stopped by identify on success or by close; if it fires first the client is closed with
    // not_identified.
    identify_deadline_.start(identify_limit_ms);
    send({{"op", "hello"},
          {"protocol", Server::protocol_version},
          {"version", QCoreApplication::applicationVersion()},
          {"auth", QJsonObject{{"salt", QString::fromLatin1(salt_)},
                               {"challenge", QString::fromLatin1(challenge_)}}}});
}

Connection::~Connection()
{
    // Disconnecting first keeps the socket's signals, such as disconnected, from reaching this
    // object while it is being destroyed.
    disconnect(socket_.get(), nullptr, this, nullptr);
    if (socket_->state() == QAbstractSocket::ConnectedState)
        socket_->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void Connection::receive(const QString& text)
{
    // parse_message reads bytes, so the text is re-encoded as UTF-8.
    const Message message = parse_message(text.toUtf8());
    if (!identified_) {
        // Any other frame, including an unparsable one, closes an unidentified client; there is no
        // second attempt.
        if (message.op == Message::identify)
            identify(message);
        else
            close(not_identified, QStringLiteral("not identified"));
        return;
    }
    // Counted only after identification, so the handshake frame never counts, while invalid frames
    // do; a refused frame is answered with its id and not processed further.
    if (!rate_.admit(clock_.elapsed())) {
        respond(message.id, Reply::failure(error::rate_limited,
                                           QStringLiteral("more than %1 requests in a second")
                                               .arg(RateWindow::per_second)));
        return;
    }
    switch (message.op) {
    case Message::request:
        emit received_request(message.id, message.type, message.data);
        break;
    case Message::identify:
        // Null id because identify frames keep no id.
        respond({}, Reply::failure(error::invalid_request, QStringLiteral("already identified")));
        break;
    case Message::invalid:
        respond(message.id, Reply::failure(message.code, message.message));
        break;
    }
}

void Connection::identify(const Message& message)
{
    // Read at answer time, so a password changed after the hello is the one checked; an empty
    // password refuses every client.
    const QByteArray password = password_();
    if (password.isEmpty()
        || !same_secret(message.auth, auth_answer(password, salt_, challenge_))) {
        qWarning("Remote control refused a client from %s: authentication failed",
                 qUtf8Printable(socket_->peerAddress().toString()));
        close(authentication_failed, QStringLiteral("authentication failed"));
        return;
    }
    identified_ = true;
    identify_deadline_.stop();
    qInfo("Remote control client from %s identified",
          qUtf8Printable(socket_->peerAddress().toString()));
    send({{"op", "identified"}});
}

void Connection::respond(const QJsonValue& id, const Reply& reply)
{
    QJsonObject response = reply_fields(reply);
    response.insert(u"op", QStringLiteral("response"));
    response.insert(u"id", id);
    send(response);
}

void Connection::send_event(const QString& type, const QJsonObject& data)
{
    send({{"op", "event"}, {"type", type}, {"data", data}});
}

void Connection::close(quint16 code, const QString& reason)
{
    identify_deadline_.stop();
    // Stopping the deadline here keeps it from firing a second close later.
    socket_->close(QWebSocketProtocol::CloseCode(code), reason);
}

void Connection::send(const QJsonObject& object)
{
    socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

} // namespace luma::remote
