// The update host's work for one hand-off: wait for the program to exit, stage every
// component's files, swap them in, run the installers, and start the program again. Main
// thread; blocking.
//
// Why staging first: files in use are only replaced once every download and extraction of
// every component has succeeded, and each replaced file is kept aside until the end, so a
// failed replacement or installer puts the previous files back and the installation keeps
// working.
#pragma once

#include "plan.h"

namespace luma::updatehost {

// Carries out plan; true when every component was installed. The program named by
// "returnTo" is started again either way.
bool carry_out(const Plan& plan);

// Waits until no process runs the executable at path (up to timeout_ms); false on time-out.
bool wait_for_exit(const QString& path, int timeout_ms);

} // namespace luma::updatehost
