/*
 * Serves the one local HTTP request that ends account linking. accept collects each connection's
 * bytes in a buffer of its own until a blank line ends the request head. parse_request_head turns
 * that head into an HttpRequest, and route_callback checks the path, method, state and tokens.
 * answer then writes the page that http_answer builds and closes the connection. The first answer
 * whose outcome is not none sets finished_, closes the listening server and emits linked or
 * failed, so later requests still get a page but never a second signal. set_expected_state must
 * run before the browser arrives.
 */
#include "callback_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace luma::plugins {

namespace {

// A missing key and an empty value both give an empty array, and route_callback treats either one
// as absent.
QByteArray query_item(const QUrl& url, const QString& key)
{
    return QUrlQuery(url).queryItemValue(key, QUrl::FullyDecoded).toUtf8();
}

// Where the head ends, and how long the blank line is; -1 while it has not arrived.
QPair<qsizetype, qsizetype> head_end(const QByteArray& bytes)
{
    const qsizetype crlf = bytes.indexOf("\r\n\r\n");
    const qsizetype lf = bytes.indexOf("\n\n");
    // Whichever terminator comes first wins. For "a\n\nb\r\n\r\n", lf is 1 and crlf is 4, so {1,
    // 2} is returned. When neither is found, lf is -1 and the result is {-1, 2}.
    if (crlf >= 0 && (lf < 0 || crlf < lf))
        return {crlf, 4};
    return {lf, 2};
}

// Sent for a head that is too long or will not parse. Its outcome is none, so it never ends the
// flow.
const CallbackAnswer bad_request{"400 Bad Request", "Bad request."};

} // namespace

CallbackAnswer route_callback(const HttpRequest& request, QByteArrayView expected_state,
                              const QString& name)
{
    const QByteArray log_name = name.toUtf8();
    // Checks go in order: path, method, state, tokens. Only the 404 and 405 answers keep outcome
    // none, so a request to another path cannot end the link.
    if (request.url.path() != QLatin1String("/")) {
        qInfo("%s: unknown route %s", log_name.constData(), qUtf8Printable(request.url.path()));
        return {"404 Not Found", "Not found."};
    }
    if (request.method != "GET")
        return {"405 Method Not Allowed", "Not found."};
    const QByteArray state = query_item(request.url, QStringLiteral("state"));
    // A wrong state fails the whole link, unlike a wrong route. A missing state reads as empty.
    if (state != expected_state) {
        qWarning("%s: invalid state (expected \"%s\", got \"%s\")", log_name.constData(),
                 expected_state.toByteArray().constData(), state.constData());
        return {"400 Bad Request", "Invalid state.", CallbackAnswer::failed};
    }
    // Both tokens are read first. The answer is returned only when neither is empty.
    CallbackAnswer answer{"200 OK", "Thanks, you can close this window now.",
                          CallbackAnswer::linked,
                          query_item(request.url, QStringLiteral("access_token")),
                          query_item(request.url, QStringLiteral("refresh_token"))};
    if (answer.access_token.isEmpty()) {
        qWarning("%s: missing access token", log_name.constData());
        return {"400 Bad Request", "Missing access token.", CallbackAnswer::failed};
    }
    if (answer.refresh_token.isEmpty()) {
        qWarning("%s: missing refresh token", log_name.constData());
        return {"400 Bad Request", "Missing refresh token.", CallbackAnswer::failed};
    }
    qInfo("%s: received access token from oauth flow", log_name.constData());
    return answer;
}

QByteArray http_answer(QByteArrayView status, QByteArrayView text)
{
    const QByteArray body = "<!DOCTYPE html>\n<html><head><title>" + status.toByteArray() +
                            "</title></head><body>" + text.toByteArray() + "</body></html>";
    // Content-Length is the byte size of the finished body, so the body is built before the head.
    return "HTTP/1.0 " + status.toByteArray() +
           "\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

CallbackServer::CallbackServer(QString name, CallbackLimits limits, QObject* parent)
    : QObject(parent), name_(std::move(name)), limits_(limits)
{
    connect(&server_, &QTcpServer::newConnection, this, &CallbackServer::accept);
}

bool CallbackServer::listen()
{
    // Port 0 lets the system pick a free port, and port() reads it after a successful listen.
    return server_.listen(QHostAddress::LocalHost, 0);
}

void CallbackServer::accept()
{
    // Loops until no connection is pending, since one newConnection signal may stand for several.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // A client that has not sent a whole head by then is holding the flow: it goes.
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(limits_.silence_ms);
        // When the socket is deleted, its connections go too, and with them the lambda and its
        // buffer.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, deadline] {
            // A stopped deadline means this socket was already answered or was aborted. Later
            // bytes are ignored.
            if (!deadline->isActive())
                return;
            // Reads at most max_head + 4 bytes in total, enough for a max_head head plus the
            // longest terminator. With the default 8192, the buffer never exceeds 8196 bytes.
            buffer->append(socket->read(limits_.max_head + 4 - buffer->size()));
            const auto [end, blank] = head_end(*buffer);
            // Waits only while no terminator is seen and the buffer still fits the cap. A buffer
            // of 8193 bytes with no terminator is answered as bad.
            if (end < 0 && buffer->size() <= limits_.max_head)
                return;
            deadline->stop();
            // Drops any bytes after the head; only the head is used.
            socket->readAll();
            // A terminator that starts past max_head counts as too long, even though it was found.
            const std::optional<HttpRequest> request =
                end >= 0 && end <= limits_.max_head ? parse_request_head(buffer->first(end))
                                                    : std::nullopt;
            *buffer = {};
            answer(socket, request ? route_callback(*request, expected_state_, name_)
                                   : bad_request);
        });
    }
}

void CallbackServer::answer(QTcpSocket* socket, const CallbackAnswer& answer)
{
    socket->write(http_answer(answer.status, answer.text));
    socket->disconnectFromHost();
    // Every request gets its page first. Only the first request with an outcome ends the flow,
    // even if several connections are open.
    if (finished_ || answer.outcome == CallbackAnswer::none)
        return;
    finished_ = true;
    server_.close();
    if (answer.outcome == CallbackAnswer::linked)
        emit linked(answer.access_token, answer.refresh_token);
    else
        emit failed();
}

} // namespace luma::plugins
