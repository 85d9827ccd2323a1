/*
 * Display node: passes each event back to the parent, keeps a copy of the latest one and lists its
 * keys and values on the page, with a button that clears it.
 */
#include "flow_nodes.h"

#include <cstdio>

namespace luma::nodes {

DisplayNode::~DisplayNode()
{
    luma_event_destroy(held_);
}

void DisplayNode::name(char* buffer)
{
    copy_to_buffer(tr("DisplayNode.Name"), buffer);
}

void DisplayNode::build(luma_ui* ui)
{
    // With no event held, the page shows nothing, not even the clear button.
    if (!held_)
        return;
    if (lui_button(ui, nullptr, tr("DisplayNode.Clear"))) {
        luma_event_destroy(std::exchange(held_, nullptr));
        // The page is refreshed right away so it redraws empty, and the loop below never reads the
        // destroyed event.
        refresh_page();
        return;
    }
    const int64_t count = luma_event_count(held_);
    for (int64_t i = 0; i < count; ++i) {
        const char* key = luma_event_get_key(held_, uint64_t(i));
        char line[256];
        // snprintf cuts each line to 255 bytes.
        std::snprintf(line, sizeof line, "%s: %s", key, luma_event_get(held_, key));
        lui_label(ui, nullptr, line);
    }
}

void DisplayNode::on_event(luma_event* event)
{
    to_parent(event);
    luma_event_destroy(held_);
    held_ = luma_event_clone(event);
    // The page is refreshed so it shows the new event's contents.
    refresh_page();
}

} // namespace luma::nodes
