/*
 * Serves canned HTTP replies on loopback. answers_ maps an exact request path to an Answer set by
 * serve, drop, redirect or stall, and each readyRead passes the socket to answer, which gathers
 * the request head, records a Request and writes one reply. Sockets delete themselves when they
 * disconnect.
 */
#include "http_server.h"

#include <QTcpSocket>

namespace luma::test {

HttpServer::HttpServer()
{
    // Listens at construction on a port the system picks; the result is not checked.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        }
    });
}

QString HttpServer::url(const QByteArray& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QString::fromUtf8(path));
}

void HttpServer::serve(const QByteArray& path, const QByteArray& body, int status)
{
    // A later call for the same path replaces the earlier answer.
    answers_.insert(path, {body, status, false, {}, -1});
}

void HttpServer::drop(const QByteArray& path)
{
    answers_.insert(path, {{}, 0, true, {}, -1});
}

void HttpServer::redirect(const QByteArray& path, const QString& location)
{
    answers_.insert(path, {{}, 302, false, location.toUtf8(), -1});
}

void HttpServer::stall(const QByteArray& path, const QByteArray& body, qsizetype sent)
{
    answers_.insert(path, {body, 200, false, {}, sent});
}

void HttpServer::answer(QTcpSocket* socket)
{
    // The request so far lives on the socket until its head is complete.
    const QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    // Only the head matters; any request body is ignored.
    if (!head.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    Request request;
    // The path is the second word of the request line, query included, so "GET /a?x=1 HTTP/1.1"
    // looks up "/a?x=1".
    request.path = lines.value(0).split(' ').value(1);
    for (const QByteArray& line : lines) {
        // Header names are matched case-insensitively; mid(11) skips the eleven characters of
        // "user-agent:".
        if (line.toLower().startsWith("user-agent:"))
            request.user_agent = line.mid(11).trimmed();
    }
    // Recorded even for dropped or unknown paths.
    requests << request;
    const auto found = answers_.constFind(request.path);
    if (found != answers_.cend() && found->drop) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    const Answer reply = found != answers_.cend() ? *found : Answer{"not found", 404, false, {}, -1};
    const QByteArray location = reply.location.isEmpty() ? QByteArray() : "\r\nLocation: " + reply.location;
    // Content-Length is always the full body length, so a stalled reply promises more bytes than
    // it sends; only 200 gets the phrase "OK".
    socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Error") + location
                  + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
                  + "\r\nConnection: close\r\n\r\n" + (reply.sent < 0 ? reply.body : reply.body.left(reply.sent)));
    // Stalled replies leave the connection open, so the client keeps waiting for the rest.
    if (reply.sent < 0)
        socket->disconnectFromHost();
}

} // namespace luma::test
