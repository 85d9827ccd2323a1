// The update host's work for one hand-off: wait for the program to exit, put back what an
// interrupted run changed, stage every component's files, swap them in, run the installers.
// Main thread; blocking, within the limits given.
//
// Why staging first: files in use are only replaced once every download and extraction of
// every component has succeeded, and each replaced file is kept aside (and noted in the
// journal) until the end, so a failed replacement or installer, or a crash, puts the previous
// files back and the installation keeps working.
#pragma once

#include "limits.h"

#include "updater/plan.h"

namespace luma::updatehost {

struct Result {
    enum Outcome { installed, failed, busy };
    Outcome outcome = failed;
    QString message; // why it failed
};

// Carries out plan. state_dir holds the lock that keeps a second host out (busy) and the
// journal of the run.
Result carry_out(const updater::Plan& plan, const QString& state_dir, const Limits& limits);

// Waits until no process runs the executable at path (up to timeout_ms); false on time-out.
bool wait_for_exit(const QString& path, int timeout_ms);

} // namespace luma::updatehost
