#include "flow_nodes.h"

namespace luma::nodes {

void ForkNode::name(char* buffer)
{
    write_name(buffer, name_);
}

void ForkNode::build(luma_ui* ui)
{
    name_ = lui_text(ui, "name", tr("ForkNode.NameField"), tr("ForkNode.DefaultName"));
    if (lui_did_invalidate(ui))
        refresh_name();
}

void ForkNode::on_event(luma_event* event)
{
    to_children(event);
    to_parent(event);
}

} // namespace luma::nodes
