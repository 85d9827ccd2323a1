// Counts of widget creations and widget writes made by the fields, so that a rebuild of an
// unchanged page can be shown to touch no widget. Main thread.
#pragma once

#include <cstdint>

namespace luma::lui {

struct WidgetStats {
    uint64_t created = 0;
    uint64_t written = 0;
};

WidgetStats& widget_stats();

// Whether a widget showing `shown` must be written to show `wanted`; counts the write.
template <typename Value>
bool differs(const Value& shown, const Value& wanted)
{
    if (shown == wanted)
        return false;
    ++widget_stats().written;
    return true;
}

} // namespace luma::lui
