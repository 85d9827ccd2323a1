#include "flow_nodes.h"

namespace luma::nodes {

void ForkNode::name(char* buffer)
{
    copy_to_buffer(name_, buffer);
}

void ForkNode::build(luma_ui* ui)
{
    const bool first = name_.isNull();
    name_ = lui_text(ui, "name", tr("ForkNode.NameField"), tr("ForkNode.DefaultName"));
    // The first pass comes after the instance reported its (still empty) name.
    if (lui_did_invalidate(ui) || first)
        refresh_name();
}

void ForkNode::on_event(luma_event* event)
{
    to_children(event);
    to_parent(event);
}

} // namespace luma::nodes
