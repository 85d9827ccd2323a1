// IrcTestServer: a chat server on 127.0.0.1 over TLS that speaks Twitch's dialect for tests:
// it acknowledges CAP, welcomes NICK with "001" … "376", answers JOIN and PING, and records
// every line it receives. Tests make it misbehave: ignore pings, refuse passwords, send any
// bytes (at once or one byte per write), drop the connection, stop listening and come back on
// the same port.
//
// Main thread. Owns its connections. Signals: line_received after each recorded line.
#pragma once

#include "chat_service.h"
#include "line_framer.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QSslServer>

namespace luma::test {

class IrcTestServer : public QObject {
    Q_OBJECT
public:
    IrcTestServer();
    ~IrcTestServer() override;

    // Listens on port (any free port when 0).
    bool listen(quint16 port = 0);
    // Stops listening and closes every connection.
    void stop();
    // Where clients find this server.
    twitch::ChatService service() const;
    // A client configuration that trusts this server's certificate and nothing else.
    static QSslConfiguration client_tls();

    // To the latest connection.
    void send(const QByteArray& bytes);
    void send_line(const QByteArray& line) { send(line + "\r\n"); }
    // One byte per write, a millisecond apart.
    void send_one_byte_per_write(const QByteArray& bytes);
    void drop();

    qsizetype connections() const { return sockets_.size(); }
    // Connections the client has not closed.
    qsizetype open_connections() const;
    // Lines of the latest connection; "> 376" marks where the welcome's end was sent.
    QByteArrayList lines() const { return lines_.value(lines_.size() - 1); }

    bool answer_pings = true;
    // Passwords ("oauth:" + token) the server refuses as Twitch does: a NOTICE, then it closes.
    QByteArrayList refused_passwords;
    // Completes TLS and records lines but never answers (a server that hangs).
    bool silent = false;
    // The login "001" confirms; empty: the one NICK gave.
    QByteArray confirmed_login;

signals:
    void line_received(const QByteArray& line);

private:
    void accept();
    void on_line(QSslSocket* socket, const QByteArray& line);
    void reply(QSslSocket* socket, const QByteArray& line) { socket->write(line + "\r\n"); }

    QSslServer server_;
    quint16 port_ = 0;
    QList<QSslSocket*> sockets_;
    QList<QByteArrayList> lines_;
    QList<QByteArray> passwords_; // the PASS of each connection
};

} // namespace luma::test
