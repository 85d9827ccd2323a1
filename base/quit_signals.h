// SIGTERM and SIGINT (log-off, shut-down, kill, Ctrl+C) as a signal of the main thread's event
// loop: a self-pipe watched by a QSocketNotifier, since a signal handler may do nothing but
// write a byte. Main thread. The watcher belongs to the application object.
// Signals: received once per termination signal, on the next pass of the event loop.
#pragma once

#include <QObject>

namespace luma::base {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // The watcher; the first call installs the handlers. While nothing listens to received,
    // a signal ends the event loop.
    static TerminationSignals& instance();

signals:
    void received();

private:
    TerminationSignals();
    void on_byte();
};

} // namespace luma::base
