// Quits the event loop on SIGTERM and SIGINT (log-out, Ctrl+C, a service manager), so the
// normal shut-down runs and settings and preferences are written. Main thread.
#pragma once

namespace luma::app {

// Routes both signals into the running application's event loop (a self-pipe watched by a
// QSocketNotifier: a signal handler may do nothing but write a byte).
void quit_on_termination_signals();

} // namespace luma::app
