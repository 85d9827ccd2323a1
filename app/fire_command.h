// `lumawell --fire RACK [key=value]...`: hands a FireRack request to the running instance
// through its local socket and prints the answer. Main thread of a process that has a
// QCoreApplication and nothing else: it needs no display and never listens.
#pragma once

#include <QStringList>

namespace luma::app {

// How long the whole exchange with the running instance may take.
inline constexpr int fire_limit_ms = 5000;

// arguments: what follows --fire. Returns the process exit code: 0 when the instance queued
// the event, 1 (with a message on standard error) otherwise.
int fire_command(const QString& socket_path, const QStringList& arguments);

} // namespace luma::app
