/*
 * take_ready releases held lines while wait returns 0 and records each send time in sent_, which
 * keeps only the last limit_ times.
 */
#include "chat_pacer.h"

namespace twitch {

QByteArrayList ChatPacer::take_ready(qint64 now)
{
    QByteArrayList ready;
    while (!held_.empty() && wait(now) == 0) {
        ready << held_.front();
        held_.pop_front();
        sent_.push_back(now);
        if (qsizetype(sent_.size()) > limit_)
            sent_.pop_front();
    }
    return ready;
}

qint64 ChatPacer::wait(qint64 now) const
{
    if (held_.empty())
        return -1;
    if (qsizetype(sent_.size()) < limit_)
        return 0;
    // With limit 90 and a 30000 ms window, if the oldest of 90 sends was at 1000, the next line
    // may go at 31000.
    return qMax<qint64>(0, sent_.front() + window_ms_ - now);
}

} // namespace twitch
