/*
 * Debounce node: each event runs the children at once, and only the last event of a burst goes
 * back to the parent, once the delay has passed without a newer one.
 */
#include "timing_nodes.h"

#include <cmath>
#include <limits>

namespace luma::nodes {

int interval_ms(double seconds)
{
    // Truncated to whole milliseconds, so 1.0009 s gives 1000; zero, negative and NaN give 0, and
    // values past the int range give the int maximum.
    const double ms = std::trunc(seconds * 1000.0);
    if (!(ms > 0)) // also NaN
        return 0;
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

DebounceNode::DebounceNode(luma_node* node) : Node(node)
{
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // The pending event is taken out before it is sent, so a second timeout finds nothing to
        // send.
        if (luma_event* event = std::exchange(pending_, nullptr)) {
            to_parent(event);
            luma_event_destroy(event);
        }
    });
}

DebounceNode::~DebounceNode()
{
    luma_event_destroy(pending_);
}

void DebounceNode::name(char* buffer)
{
    luma_tr* text = luma_plugin_tr_arg(host(), "DebounceNode.Name.%1");
    luma_tr_float(text, delay_);
    luma_tr_end_str(text, buffer);
}

void DebounceNode::build(luma_ui* ui)
{
    delay_ = lui_float(ui, "!delay", tr("DebounceNode.Delay"), delay_, 0,
                       std::numeric_limits<double>::infinity());
    refresh_name();
}

void DebounceNode::on_event(luma_event* event)
{
    to_children(event);
    // The new clone replaces any earlier pending one, and restarting the timer moves the deadline
    // on.
    luma_event_destroy(pending_);
    pending_ = luma_event_clone(event);
    timer_.start(interval_ms(delay_));
}

} // namespace luma::nodes
