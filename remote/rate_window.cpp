/*
 * Admits at most per_second requests within any 1000 ms window of request times.
 */
#include "rate_window.h"

namespace luma::remote {

bool RateWindow::admit(qint64 now_ms)
{
    while (!admitted_.empty() && now_ms - admitted_.front() >= 1000)
        admitted_.pop_front();
    if (admitted_.size() >= per_second)
        return false;
    admitted_.push_back(now_ms);
    return true;
}

} // namespace luma::remote
