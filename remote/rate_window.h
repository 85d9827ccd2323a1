// RateWindow: how many requests one client may make in a sliding second. Plain value; the
// caller gives the time, so the limit is a pure function of the request times.
#pragma once

#include <QtGlobal>

#include <deque>

namespace luma::remote {

class RateWindow {
public:
    static constexpr int per_second = 100;

    // Whether a request at now_ms (a monotonic clock) is within the limit; requests that
    // were refused do not count against later ones.
    bool admit(qint64 now_ms);

private:
    std::deque<qint64> admitted_;
};

} // namespace luma::remote
