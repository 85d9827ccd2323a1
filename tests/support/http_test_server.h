// HttpTestServer: a plain HTTP/1.1 server on 127.0.0.1 for tests that plays a web service
// (the Helix API, the token exchange server, the identity service). It records every request
// whole and answers each path (or path "?" query, which comes first) with the answers queued
// for it, in order (the last one stays), or 200 with an empty "data" array. Requests are answered in full and the connection closed.
// Answers are JSON unless their header lines name another Content-Type. Requests to a held
// path are recorded and never answered, as a server that hangs.
//
// Main thread. Owns its connections. Signals: request_received after each recorded request.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

namespace luma::test {

struct RecordedRequest {
    QByteArray method;
    QUrl url; // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body = R"({"data":[]})";
    // Extra header lines, e.g. "Location: http://…".
    QByteArrayList headers = {};
};

class HttpTestServer : public QObject {
    Q_OBJECT
public:
    HttpTestServer();

    // Listens on port (any free port when 0).
    bool listen(quint16 port = 0);
    // Stops listening; base_url stays, so the server can come back on the same port.
    void close() { server_.close(); }
    // "http://127.0.0.1:PORT".
    QString base_url() const;

    void answer(const QString& path, HttpAnswer answer) { answers_[path].append(std::move(answer)); }
    // Answers that depend on the request (a redirect carrying its query, say); asked first.
    std::function<std::optional<HttpAnswer>(const RecordedRequest&)> responder;

    QList<RecordedRequest> requests;
    // Records requests but never answers them (a server that hangs).
    bool silent = false;
    QStringList held;

signals:
    void request_received();

private:
    void accept();
    void serve(QTcpSocket* socket, const RecordedRequest& request);

    QTcpServer server_;
    quint16 port_ = 0;
    QHash<QString, QList<HttpAnswer>> answers_;
};

} // namespace luma::test
