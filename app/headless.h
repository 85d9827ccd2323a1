// `lumawell --headless [PROJECT]`: the program without a window and without a display, for a
// second computer, a server or a container. Main thread. It opens PROJECT, or the last
// project, runs its racks, serves the remote-control server and `--fire`, logs to standard
// output and the log file, and ends in order on SIGTERM or SIGINT, keeping unsaved changes
// (edits made through the remote API) in the recovery file as the window does. Plugins'
// messages become log lines.
#pragma once

#include <QString>

namespace luma::app {

class SingleInstance;

// Every log line goes to standard output as well (call before the log is set up).
void log_to_stdout();
// Runs until a termination signal; needs the core application object. project: the path
// given on the command line, or empty for the last project. Returns the exit code.
int run_headless(const QString& project, SingleInstance& instance);

} // namespace luma::app
