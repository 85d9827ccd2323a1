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

#include <QLockFile>

#include <memory>

namespace luma::updatehost {

struct Result {
    enum Outcome { installed, failed, busy };
    Outcome outcome = failed;
    QString message; // why it failed
};

// Takes the lock in state_dir that keeps a second host out, then puts back what a run that was
// interrupted there changed. Null when another host holds the lock; keep the lock until done.
std::unique_ptr<QLockFile> begin_run(const QString& state_dir);

// Carries out plan, journalling its changes in state_dir (under the lock of begin_run).
Result carry_out(const updater::Plan& plan, const QString& state_dir, const Limits& limits);

// Waits until no process runs the executable at path (up to timeout_ms); false on time-out.
bool wait_for_exit(const QString& path, int timeout_ms);

} // namespace luma::updatehost
