// Which pad holds which user index 0–3: a pad takes the lowest free index when it comes and
// keeps it until it goes; a pad that finds all four taken waits, and the first waiting one
// takes the next index that frees up. Pads are named by any int the back end keeps for them.
// One thread.
#pragma once

#include "pad.h"

#include <array>
#include <deque>

namespace luma::platform {

class PadUsers {
public:
    void add(int pad);
    void remove(int pad);
    // The pad under a user index; -1 for none.
    int pad_at(int user) const;
    // The user index of a pad; -1 while it waits or when it is unknown.
    int user_of(int pad) const;
    // How many user indices are held.
    int occupied() const;

private:
    std::array<int, pad_user_count> pads_{-1, -1, -1, -1};
    std::deque<int> waiting_;
};

} // namespace luma::platform
