// SingleInstance: one running Lumawell per data folder. Two instances on one data folder would
// overwrite each other's settings, preferences and autosaves, so a second start hands over to
// the first through a local socket and ends. The same socket carries requests from this
// user's command line (`lumawell --fire`), one JSON line each way. Main thread.
// Signals: show_requested when another start asked this one to show its window;
// request_received for each request line, whose receiver fills in the answer.
#pragma once

#include <QJsonObject>
#include <QObject>

#include <memory>

class QLocalServer;

namespace luma::remote {
class Server;
}

namespace luma::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // A line longer than this closes the connection that sends it.
    static constexpr qint64 max_line = 1024 * 1024;

    // The socket lives in the user's runtime folder (the data folder when there is none),
    // named after data_dir, so separate data folders never meet.
    explicit SingleInstance(const QString& data_dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString socket_path_for(const QString& data_dir);

    // Asks a running instance to show itself; true when one took the request. Otherwise this
    // instance becomes the one that listens, taking over a socket left by a crash.
    bool hand_over();
    QString socket_path() const { return path_; }
    // Answers requests with server's request types while server lives.
    void serve(remote::Server& server);

signals:
    void show_requested();
    // request: {"type":T,"data":{...}}; answer: the reply's fields (see remote/requests.h).
    void request_received(const QJsonObject& request, QJsonObject& answer);

private:
    void listen();
    void accept();
    QJsonObject answer(const QByteArray& line);

    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace luma::app
