/*
 * Sends one event at a time through the children. An event that arrives while another is out is
 * cloned into waiting_, and each return hands the event to the parent, then sends the next queued
 * one down.
 */
#include "flow_nodes.h"

namespace luma::nodes {

SequentialNode::~SequentialNode()
{
    for (luma_event* event : waiting_)
        luma_event_destroy(event);
}

void SequentialNode::name(char* buffer)
{
    copy_to_buffer(tr("SequentialNode.Name"), buffer);
}

void SequentialNode::on_event(luma_event* event)
{
    if (busy_) {
        waiting_.push_back(luma_event_clone(event));
        return;
    }
    busy_ = true;
    to_children(event);
}

void SequentialNode::on_returned(luma_event* event)
{
    to_parent(event);
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    luma_event* next = waiting_.front();
    waiting_.pop_front();
    // The queued clone is destroyed right after to_children returns.
    to_children(next);
    luma_event_destroy(next);
}

} // namespace luma::nodes
