// HttpServer: a small HTTP/1.1 server on 127.0.0.1 for tests: it answers GETs from a table
// of paths, one request per connection, and records what it was asked. Main thread.
// Unknown paths get 404. A path can be told to drop the connection instead of answering, to
// redirect elsewhere, or to stall: send its head and part of its body, then nothing more.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QTcpServer>

namespace luma::test {

class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray path;
        QByteArray user_agent;
    };

    HttpServer();

    // The URL of path on this server ("http://127.0.0.1:<port>" + path).
    QString url(const QByteArray& path) const;
    void serve(const QByteArray& path, const QByteArray& body, int status = 200);
    void drop(const QByteArray& path);
    // Answers path with a 302 to location.
    void redirect(const QByteArray& path, const QString& location);
    // Answers path with body's full length but only its first sent bytes, then waits for ever.
    void stall(const QByteArray& path, const QByteArray& body, qsizetype sent);

    QList<Request> requests;

private:
    struct Answer {
        QByteArray body;
        int status = 200;
        bool drop = false;
        QByteArray location;
        qsizetype sent = -1; // stall after this many bytes of the body
    };
    void answer(QTcpSocket* socket);

    QTcpServer server_;
    QHash<QByteArray, Answer> answers_;
};

} // namespace luma::test
