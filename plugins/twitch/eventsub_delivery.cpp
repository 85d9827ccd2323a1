/*
 * Sorts each EventSub delivery as fresh, repeated or stale, remembering the ids of the last
 * thousand fresh ones in arrival order.
 */
#include "eventsub_delivery.h"

namespace twitch {

DeliveryFilter::Verdict DeliveryFilter::take(const QByteArray& id, const QDateTime& sent,
                                             const QDateTime& now)
{
    if (ids_.contains(id))
        return repeated;
    if (sent.msecsTo(now) > oldest_ms)
        return stale;
    ids_.insert(id);
    order_.push_back(id);
    // The set and the deque drop their oldest id together, so both hold the same ids.
    if (qsizetype(order_.size()) > remembered) {
        ids_.remove(order_.front());
        order_.pop_front();
    }
    return fresh;
}

} // namespace twitch
