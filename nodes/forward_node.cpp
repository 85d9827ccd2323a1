#include "flow_nodes.h"

namespace luma::nodes {

void ForwardNode::name(char* buffer)
{
    copy_to_buffer(rack_ ? luma_rack_name(rack_) : tr("ForwardNode.Name.None"), buffer);
}

void ForwardNode::build(luma_ui* ui)
{
    rack_ = lui_select_rack(ui, "!rack", tr("ForwardNode.Rack"));
    // Renaming the chosen rack rebuilds the page, and so the name.
    lui_set_invalidate_mode(ui, 29);
    refresh_name();
}

void ForwardNode::on_event(luma_event* event)
{
    if (rack_)
        luma_event_post(luma_rack_sink(rack_), event);
    to_parent(event);
}

} // namespace luma::nodes
