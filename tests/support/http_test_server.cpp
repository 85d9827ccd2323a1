/*
 * Serves canned HTTP answers to tests on the loopback address. Each accepted socket gets its own
 * shared buffer: readyRead appends to it, and take_request cuts off every complete request. serve
 * records each one, then answers it from responder, from the queue for path plus query or for the
 * path alone, or with a default HttpAnswer. request_received fires after every recorded request,
 * whether it was answered or not.
 */
#include "http_test_server.h"

#include <QTcpSocket>

#include <memory>
#include <optional>

namespace luma::test {

namespace {

// A whole request from the front of bytes, or nothing while it is still arriving.
std::optional<RecordedRequest> take_request(QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    // Lines keep their trailing '\r', which trimmed drops, so "GET /x?a=1 HTTP/1.1" gives method
    // GET and url "/x?a=1".
    const QList<QByteArray> lines = bytes.first(end).split('\n');
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    RecordedRequest request;
    request.method = first.value(0);
    request.url = QUrl::fromEncoded(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        request.headers[lines[i].first(colon).trimmed().toLower()] =
            lines[i].sliced(colon + 1).trimmed();
    }
    // Without content-length the body is 0 bytes. While the body is still short, the buffer is
    // left whole and the head is parsed again on the next readyRead.
    const qsizetype length = request.headers.value("content-length").toLongLong();
    if (bytes.size() < end + 4 + length)
        return std::nullopt;
    request.body = bytes.sliced(end + 4, length);
    // Removing the consumed bytes lets a second pipelined request start the buffer.
    bytes.remove(0, end + 4 + length);
    return request;
}

} // namespace

HttpTestServer::HttpTestServer()
{
    connect(&server_, &QTcpServer::newConnection, this, &HttpTestServer::accept);
}

bool HttpTestServer::listen(quint16 port)
{
    if (!server_.listen(QHostAddress::LocalHost, port))
        return false;
    // With port 0 this reads back the port the system chose, which base_url then reports.
    port_ = server_.serverPort();
    return true;
}

QString HttpTestServer::base_url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void HttpTestServer::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            while (std::optional<RecordedRequest> request = take_request(*buffer))
                serve(socket, *request);
        });
    }
}

void HttpTestServer::serve(QTcpSocket* socket, const RecordedRequest& request)
{
    requests.append(request);
    if (silent || held.contains(request.url.path())) {
        emit request_received();
        return;
    }
    const QString with_query = request.url.path() + '?' + request.url.query();
    QList<HttpAnswer>& queued =
        answers_[answers_.contains(with_query) ? with_query : request.url.path()];
    std::optional<HttpAnswer> answer = responder ? responder(request) : std::nullopt;
    if (!answer)
        answer = queued.isEmpty() ? HttpAnswer{} : queued.first();
    // The last queued answer is never removed, so it repeats for every later request on that key.
    if (queued.size() > 1)
        queued.removeFirst();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer->status) + " Status\r\n";
    bool typed = false;
    for (const QByteArray& line : answer->headers) {
        head += line + "\r\n";
        typed = typed || line.toLower().startsWith("content-type:");
    }
    if (!typed)
        head += "Content-Type: application/json\r\n";
    head += "Content-Length: " +
            QByteArray::number(answer->body.size()) + "\r\n\r\n";
    socket->write(head + answer->body);
    emit request_received();
}

} // namespace luma::test
