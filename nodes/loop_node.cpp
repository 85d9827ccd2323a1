/*
 * Repeats its children: an event goes down to them, and each return goes up to the parent and, at
 * most once per engine pass, down again. The stop-next switch, shown in the name and on the page,
 * skips one restart.
 */
#include "flow_nodes.h"

namespace luma::nodes {

void LoopNode::name(char* buffer)
{
    copy_to_buffer(tr(stop_next_ ? "LoopNode.Name.NextStopped" : "LoopNode.Name"), buffer);
}

void LoopNode::set_stop_next(bool stop_next)
{
    stop_next_ = stop_next;
    refresh_name();
    refresh_page();
}

void LoopNode::build(luma_ui* ui)
{
    if (stop_next_) {
        lui_label(ui, nullptr, tr("LoopNode.NextStopped"));
        if (lui_button(ui, nullptr, tr("LoopNode.AllowNext")))
            set_stop_next(false);
    } else if (lui_button(ui, nullptr, tr("LoopNode.StopNext"))) {
        set_stop_next(true);
    }
}

void LoopNode::on_event(luma_event* event)
{
    to_children(event);
}

void LoopNode::on_returned(luma_event* event)
{
    // The switch ends only one loop: it clears itself, so the next return restarts the children
    // again.
    if (stop_next_) {
        set_stop_next(false);
    } else if (started_in_ != luma_engine_pass()) {
        // At most one new pass of the children per pass of the engine.
        started_in_ = luma_engine_pass();
        to_children(event);
    }
    to_parent(event);
}

} // namespace luma::nodes
