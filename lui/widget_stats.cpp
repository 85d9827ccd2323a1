/*
 * Holds the single process-wide WidgetStats, a function-local static made on first use.
 */
#include "widget_stats.h"

namespace luma::lui {

WidgetStats& widget_stats()
{
    static WidgetStats stats;
    return stats;
}

} // namespace luma::lui
