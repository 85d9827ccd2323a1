/*
 * Runs a TLS chat server on the loopback address whose certificate and key come from
 * tls_test_certificate, so clients configured with client_tls trust it. Each accepted socket gets
 * entries at the same index in sockets_, lines_ and passwords_, plus its own LineFramer. readyRead
 * feeds the framer and hands each complete line to on_line, which records it, emits line_received
 * and, unless silent, replies according to the command. send, send_one_byte_per_write and drop act
 * on the last accepted socket, so they need at least one connection.
 */
#include "irc_test_server.h"

#include "irc_message.h"
#include "tls_test_certificate.h"

#include <QTimer>

#include <algorithm>
#include <memory>

namespace luma::test {

IrcTestServer::IrcTestServer()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(tls_test_certificate().certificate);
    tls.setPrivateKey(tls_test_certificate().key);
    server_.setSslConfiguration(tls);
    connect(&server_, &QSslServer::pendingConnectionAvailable, this, &IrcTestServer::accept);
}

IrcTestServer::~IrcTestServer()
{
    stop();
}

bool IrcTestServer::listen(quint16 port)
{
    if (!server_.listen(QHostAddress::LocalHost, port))
        return false;
    // port_ keeps this value after stop, so service still points at it and a later listen(port_)
    // comes back on the same port.
    port_ = server_.serverPort();
    return true;
}

void IrcTestServer::stop()
{
    server_.close();
    // Aborted sockets stay in sockets_, so connections() still counts them.
    for (QSslSocket* socket : std::as_const(sockets_))
        socket->abort();
}

twitch::ChatService IrcTestServer::service() const
{
    twitch::ChatService service;
    service.host = QStringLiteral("127.0.0.1");
    service.port = port_;
    return service;
}

QSslConfiguration IrcTestServer::client_tls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates({tls_test_certificate().certificate});
    return tls;
}

void IrcTestServer::send(const QByteArray& bytes)
{
    sockets_.last()->write(bytes);
}

void IrcTestServer::send_one_byte_per_write(const QByteArray& bytes)
{
    // A millisecond apart, so that the peer reads them one by one.
    QSslSocket* socket = sockets_.last();
    // Byte i is scheduled i milliseconds from now, so "AB\r\n" is written at 0, 1, 2 and 3 ms.
    // Using socket as the context drops pending writes if the socket is destroyed.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        QTimer::singleShot(int(i), socket, [socket, byte = bytes[i]] { socket->write(&byte, 1); });
}

qsizetype IrcTestServer::open_connections() const
{
    return std::count_if(sockets_.begin(), sockets_.end(), [](const QSslSocket* socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    });
}

void IrcTestServer::drop()
{
    sockets_.last()->abort();
}

void IrcTestServer::accept()
{
    while (server_.hasPendingConnections()) {
        auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection());
        // Parenting to this makes the server own the socket, so it is deleted with the server.
        socket->setParent(this);
        sockets_ << socket;
        lines_.append(QByteArrayList());
        passwords_.append(QByteArray());
        // Capturing the framer by shared_ptr keeps one framer per connection alive as long as its
        // readyRead lambda.
        auto framer = std::make_shared<twitch::LineFramer>(1 << 20);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, framer] {
            framer->append(socket->readAll());
            QByteArrayView line;
            while (framer->next(line))
                on_line(socket, line.toByteArray());
        });
    }
}

void IrcTestServer::on_line(QSslSocket* socket, const QByteArray& line)
{
    // The index matches lines_ and passwords_ because accept appends to all three lists together.
    const qsizetype connection = sockets_.indexOf(socket);
    lines_[connection] << line;
    emit line_received(line);
    if (silent)
        return;
    const auto parsed = twitch::IrcMessage::parse(line);
    if (const auto* message = std::get_if<twitch::IrcMessage>(&parsed)) {
        const QByteArrayView command = message->command();
        const QByteArray param = message->param(0).toByteArray();
        if (command == "CAP") {
            reply(socket, ":tmi.twitch.tv CAP * ACK :twitch.tv/tags twitch.tv/commands");
        } else if (command == "PASS") {
            passwords_[connection] = param;
        } else if (command == "NICK" && refused_passwords.contains(passwords_[connection])) {
            reply(socket, ":tmi.twitch.tv NOTICE * :Login authentication failed");
            socket->disconnectFromHost();
        } else if (command == "NICK") {
            const QByteArray login = confirmed_login.isEmpty() ? param : confirmed_login;
            for (const QByteArray& welcome :
                 {"001 " + login + " :Welcome, GLHF!", "002 " + login + " :Your host is tmi.twitch.tv",
                  "003 " + login + " :This server is rather new", "004 " + login + " :-",
                  "375 " + login + " :-", "372 " + login + " :You are in a maze of twisty passages.",
                  "376 " + login + " :>"})
                reply(socket, ":tmi.twitch.tv " + welcome);
            // A marker added after the welcome replies, so tests can tell which recorded client
            // lines came before and after the welcome's end.
            lines_[connection] << "> 376";
        } else if (command == "JOIN") {
            // param is the channel, so "#luma" yields the login "luma", which is used in the JOIN
            // echo prefix, the names list and its end.
            const QByteArray login = param.mid(1);
            reply(socket, ':' + login + '!' + login + '@' + login + ".tmi.twitch.tv JOIN " + param);
            reply(socket, ':' + login + ".tmi.twitch.tv 353 " + login + " = " + param + " :" + login);
            reply(socket, ':' + login + ".tmi.twitch.tv 366 " + login + ' ' + param + " :End of /NAMES list");
            reply(socket, "@badge-info=;badges=broadcaster/1;mod=0 :tmi.twitch.tv USERSTATE " + param);
            reply(socket, "@emote-only=0;followers-only=-1;slow=0 :tmi.twitch.tv ROOMSTATE " + param);
        } else if (command == "PING" && answer_pings) {
            // The PONG echoes the PING's first parameter.
            reply(socket, ":tmi.twitch.tv PONG tmi.twitch.tv :" + param);
        }
    }
}

} // namespace luma::test
