/*
 * Turns SIGTERM and SIGINT into the received signal on the main thread's event loop. The handler
 * only writes one byte into one end of a socket pair; a QSocketNotifier on the other end calls
 * on_byte in the event loop, which reads the byte and then emits received, or ends the loop when
 * nothing is connected. The pair is made once per process, and every watcher shares it.
 */
#include "quit_signals.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace luma::base {

namespace {

// Index 0 is the end the handler writes to, index 1 the end the notifier reads from; -1 means the
// pair has not been made yet.
int signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    // write() may be called in a signal handler, which most other calls here may not.
    const char byte = 1;
    // Nothing can be done about a full pipe; an end is already on its way then.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

} // namespace

TerminationSignals& TerminationSignals::instance()
{
    // The watcher's parent is the application object, which deletes it; the QPointer then becomes
    // null, so a later call builds a new watcher over the same pair.
    static QPointer<TerminationSignals> watcher;
    if (!watcher)
        watcher = new TerminationSignals;
    return *watcher;
}

TerminationSignals::TerminationSignals() : QObject(QCoreApplication::instance())
{
    // A second watcher finds the pair already made and only adds its own notifier and handlers.
    if (signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) {
        qWarning("Can't watch for termination signals");
        return;
    }
    auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::on_byte);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, a system call that the signal interrupts is restarted instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void TerminationSignals::on_byte()
{
    char byte;
    // Each activation reads exactly one byte.
    [[maybe_unused]] const ssize_t read = ::read(signal_pipe[1], &byte, 1);
    if (isSignalConnected(QMetaMethod::fromSignal(&TerminationSignals::received)))
        emit received();
    else
        QCoreApplication::exit(0);
}

} // namespace luma::base
