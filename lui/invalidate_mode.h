// InvalidateMode: how soon a page is rebuilt after one of its fields asked for it.
#pragma once

namespace luma::lui {

enum class InvalidateMode {
    Queued = 0,    // on the next event-loop pass
    Delayed = 1,   // after 500 ms, unless a rebuild is pending already
    Immediate = 2, // at once, inside the call that asked
};

} // namespace luma::lui
