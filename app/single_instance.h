// SingleInstance: one running Lumawell per data folder. Two instances on one data folder would
// overwrite each other's settings, preferences and autosaves, so a second start hands over to
// the first through a local socket and ends. Main thread.
// Signals: show_requested when another start asked this one to show its window.
#pragma once

#include <QObject>

#include <memory>

class QLocalServer;

namespace luma::app {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket lives in the user's runtime folder (the data folder when there is none),
    // named after data_dir, so separate data folders never meet.
    explicit SingleInstance(const QString& data_dir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks a running instance to show itself; true when one took the request. Otherwise this
    // instance becomes the one that listens, taking over a socket left by a crash.
    bool hand_over();
    QString socket_path() const { return path_; }

signals:
    void show_requested();

private:
    void listen();
    void accept();

    QString path_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace luma::app
