// How long the update host waits for each thing it waits on. Plain value.
//
// Why a whole-run limit: the program stays closed while the host works, so a host that hangs
// (a stalled server, an installer waiting for input) must give up, put the previous files
// back and start the program again.
#pragma once

#include <QDeadlineTimer>

namespace luma::updatehost {

struct Limits {
    int stall_ms = 30 * 1000;        // a download without progress
    int run_ms = 10 * 60 * 1000;     // one installer
    QDeadlineTimer whole{15 * 60 * 1000}; // the whole run, counted from the start
};

} // namespace luma::updatehost
