// The program's log: one file per run in the data folder's "logs", at most 25 older files
// kept, every message but debug written and flushed as one line, from any thread.
#pragma once

#include <QString>

#include <functional>

namespace luma::base {

inline constexpr const char* message_pattern =
    "[%{time process}] %{if-debug}DEBUG %{endif}%{if-warning}WARNING %{endif}"
    "%{if-critical}CRITICAL %{endif}%{if-fatal}FATAL %{endif}%{message}";

// Opens the log in logs_dir (made when missing) and routes every message there and to the
// handler installed before. A folder or file that cannot be opened leaves only the console.
void setup_logging(const QString& logs_dir);
// Restores the previous handler and closes the file (tests and shut-down).
void stop_logging();
// Hands every message but debug to listener as well, from the thread that logs it, until
// another listener (or none) is set.
void set_log_listener(std::function<void(QtMsgType, const QString&)> listener);
// The path of this run's log file ("" before set-up).
QString current_log_path();

} // namespace luma::base
