/*
 * Runs the loopback websocket server the companion connects to and keeps the accepted sockets in
 * Impl::clients, each wired with owner as the connection context. Incoming text is parsed into a
 * WireMessage. Title and activate messages first record their key, then emit their signal, so
 * companion_changed for a new key comes first. linking counts the nodes waiting for a key press,
 * and highlight messages go out only when that count crosses between zero and nonzero, plus once
 * to each client that connects while it is nonzero. Disconnected clients leave through drop(),
 * which defers the socket's deletion.
 */
#include "control_server.h"

#include "wire_message.h"

#include "sdk/plugin.h"

#include <QMetaEnum>
#include <QSet>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <algorithm>
#include <vector>

namespace streamdeck {

class ControlServer::Impl {
public:
    explicit Impl(ControlServer* owner) : owner(owner) {}
    ~Impl();

    void accept_connections();
    void receive(const QString& text);
    void learn(const QByteArray& key);
    void drop(QWebSocket* socket);
    void report_listen_failure() const;
    void send_highlight(QWebSocket& socket) const;

    ControlServer* owner;
    QWebSocketServer server{QString(), QWebSocketServer::NonSecureMode};
    // Connected clients; a client that disconnects is let go.
    std::vector<std::unique_ptr<QWebSocket>> clients;
    int linking = 0; // nodes waiting for a key press
    // Keys heard from any client are never removed, so known_key_count only grows.
    QSet<QByteArray> keys;
};

ControlServer::Impl::~Impl()
{
    server.close();
    for (const std::unique_ptr<QWebSocket>& socket : clients) {
        // The drop() and receive connections are cut first, so a disconnected signal raised by
        // close() cannot erase from clients while this loop walks it.
        QObject::disconnect(socket.get(), nullptr, owner, nullptr);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
}

void ControlServer::Impl::accept_connections()
{
    // Each newConnection takes every pending connection, not just one.
    while (QWebSocket* socket = server.nextPendingConnection()) {
        qDebug("Stream deck server received incoming connection");
        // Both limits come from max_message_size (64 KB); a larger frame or message makes Qt close
        // that socket.
        socket->setMaxAllowedIncomingFrameSize(max_message_size);
        socket->setMaxAllowedIncomingMessageSize(max_message_size);
        // clients takes ownership here; drop() later hands the socket to deleteLater.
        clients.emplace_back(socket);
        QObject::connect(socket, &QWebSocket::textMessageReceived, owner,
                [this](const QString& text) { receive(text); });
        QObject::connect(socket, &QWebSocket::binaryMessageReceived, owner, [](const QByteArray& bytes) {
            qWarning("Stream deck received a binary message of %lli bytes; ignored",
                     qint64(bytes.size()));
        });
        QObject::connect(socket, &QWebSocket::disconnected, owner, [this, socket] { drop(socket); });
        // A client that arrives while some node waits gets the highlight at once, because
        // set_linking messages only the clients present when the count changes.
        if (linking > 0)
            send_highlight(*socket);
        emit owner->companion_changed();
    }
}

void ControlServer::Impl::send_highlight(QWebSocket& socket) const
{
    // linking decides whether the message turns the highlight on or off, so the same call serves
    // both set_linking directions.
    socket.sendTextMessage(QString::fromUtf8(highlight_message(linking > 0)));
    // Now: the last node may go as the program ends, taking the server along.
    socket.flush();
}

void ControlServer::Impl::learn(const QByteArray& key)
{
    // Only the first report of a key emits companion_changed; repeats of a known key change
    // nothing.
    if (keys.contains(key))
        return;
    keys.insert(key);
    emit owner->companion_changed();
}

void ControlServer::Impl::receive(const QString& text)
{
    const WireMessage message = parse_wire_message(text.toUtf8());
    switch (message.status) {
    case WireMessage::set_title:
        learn(message.key);
        emit owner->received_title_changed(message.key, message.title);
        break;
    case WireMessage::activate:
        learn(message.key);
        emit owner->received_activate(message.key, message.title);
        break;
    case WireMessage::not_an_object:
        qWarning("Stream deck received a message that is not a JSON object: %s",
                 message.error.constData());
        break;
    case WireMessage::unknown_type:
        qWarning("Stream deck received unknown message type %s", message.error.constData());
        break;
    case WireMessage::no_key:
        qWarning("Stream deck received %s without a key; ignored", message.error.constData());
        break;
    }
}

void ControlServer::Impl::drop(QWebSocket* socket)
{
    // Normal (1000) and going-away (1001) closes are expected and are not logged.
    if (socket->closeCode() != QWebSocketProtocol::CloseCodeNormal
        && socket->closeCode() != QWebSocketProtocol::CloseCodeGoingAway)
        qWarning("Stream deck client disconnected: %s (%i)", qUtf8Printable(socket->closeReason()),
                 int(socket->closeCode()));
    const auto it = std::find_if(clients.begin(), clients.end(),
                                 [socket](const auto& client) { return client.get() == socket; });
    // A socket that is not in clients is ignored, so a second disconnected for the same socket
    // emits nothing.
    if (it == clients.end())
        return;
    // Not from inside the socket's own signal: the event loop deletes it.
    it->release()->deleteLater();
    // release() runs first so that erase destroys only an empty pointer, not the socket.
    clients.erase(it);
    emit owner->companion_changed();
}

void ControlServer::Impl::report_listen_failure() const
{
    const QString error = server.errorString();
    qWarning("Stream deck failed to start server: %s", qUtf8Printable(error));
    luma_tr* text = luma::sdk::tr_arg("CouldNotStartError.%1");
    luma_tr_str(text, error.toUtf8().constData());
    // The returned string is owned here and is freed below with luma_string_destroy.
    char* message = luma_tr_end(text);
    // Not waiting: the server starts from a node's creation, which must not run a nested
    // event loop.
    luma_plugin_show_message(luma::sdk::handle(), LUMA_MESSAGE_ERROR, "", message);
    luma_string_destroy(message);
}

ControlServer::ControlServer(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>(this))
{
    connect(&impl_->server, &QWebSocketServer::newConnection, this,
            [this] { impl_->accept_connections(); });
    connect(&impl_->server, &QWebSocketServer::acceptError, this,
            [](QAbstractSocket::SocketError error) {
                qWarning("Stream deck server failed to accept connection: %s",
                         QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error));
            });
    connect(&impl_->server, &QWebSocketServer::originAuthenticationRequired, this,
            [](QWebSocketCorsAuthenticator* request) {
                // Handshakes without an Origin header are left as they are; any origin at all is
                // refused.
                if (request->origin().isEmpty())
                    return;
                qWarning("Stream deck refused a connection from a web page (origin %s)",
                         qUtf8Printable(request->origin()));
                request->setAllowed(false);
            });
    // A failed listen raises this too; it is reported once, by listen(). So is a web page
    // refused, where it is refused.
    connect(&impl_->server, &QWebSocketServer::serverError, this,
            [this](QWebSocketProtocol::CloseCode code) {
                if (impl_->server.isListening() && code != QWebSocketProtocol::CloseCodePolicyViolated)
                    qWarning("Stream deck server failed to accept connection.");
            });
}

ControlServer::~ControlServer() = default;

bool ControlServer::listen(quint16 port)
{
    if (!impl_->server.listen(QHostAddress::LocalHost, port)) {
        impl_->report_listen_failure();
        return false;
    }
    qInfo("Stream deck server is listening on %s:%i",
          qUtf8Printable(impl_->server.serverAddress().toString()), int(impl_->server.serverPort()));
    return true;
}

int ControlServer::client_count() const
{
    return int(impl_->clients.size());
}

int ControlServer::known_key_count() const
{
    return int(impl_->keys.size());
}

bool ControlServer::is_listening() const
{
    return impl_->server.isListening();
}

void ControlServer::set_linking(bool linking)
{
    const int before = impl_->linking;
    // Clamped at zero, so an unmatched stop cannot drive the count negative and hide a later
    // start.
    impl_->linking = std::max(0, before + (linking ? 1 : -1));
    // Messages go out only on a crossing: 0→1 sends on, 1→2 and 2→1 send nothing, 1→0 sends off,
    // and a stop at 0 stays at 0 without a message.
    if ((before > 0) == (impl_->linking > 0))
        return;
    for (const std::unique_ptr<QWebSocket>& socket : impl_->clients)
        impl_->send_highlight(*socket);
}

} // namespace streamdeck
