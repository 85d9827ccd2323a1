/*
 * Keeps pads_, the pad under each user index (-1 for free), and the queue waiting_ of pads that
 * found all indices held. add puts a new pad in the lowest free entry or queues it; remove frees
 * its entry and hands it straight to the longest-waiting pad.
 */
#include "pad_users.h"

#include <algorithm>

namespace luma::platform {

void PadUsers::add(int pad)
{
    // A pad already holding an index or waiting is ignored, so repeated adds change nothing.
    if (user_of(pad) >= 0 || std::ranges::find(waiting_, pad) != waiting_.end())
        return;
    const auto free = std::ranges::find(pads_, -1);
    if (free == pads_.end())
        waiting_.push_back(pad);
    else
        *free = pad;
}

void PadUsers::remove(int pad)
{
    // Erased from the queue first, so removing a waiting pad never gives it an index.
    std::erase(waiting_, pad);
    const int user = user_of(pad);
    if (user < 0)
        return;
    pads_[user] = -1;
    if (!waiting_.empty()) {
        pads_[user] = waiting_.front();
        waiting_.pop_front();
    }
}

int PadUsers::pad_at(int user) const
{
    return user >= 0 && user < pad_user_count ? pads_[user] : -1;
}

int PadUsers::user_of(int pad) const
{
    const auto at = std::ranges::find(pads_, pad);
    return at == pads_.end() ? -1 : int(at - pads_.begin());
}

int PadUsers::occupied() const
{
    return int(std::ranges::count_if(pads_, [](int pad) { return pad >= 0; }));
}

} // namespace luma::platform
