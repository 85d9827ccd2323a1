/*
 * Evaluate node: writes the template's result into each event under the chosen key, then hands the
 * event back to the parent, not on to the children.
 */
#include "filter_nodes.h"

namespace luma::nodes {

void EvaluateNode::name(char* buffer)
{
    luma_tr* text = luma_plugin_tr_arg(host(), "EvaluateNode.Name.%1.%2");
    luma_tr_str(text, key_.constData());
    luma_tr_str(text, expression_.constData());
    luma_tr_end_str(text, buffer);
}

void EvaluateNode::build(luma_ui* ui)
{
    key_ = lui_text(ui, "!key", tr("EvaluateNode.KeyField"), tr("EvaluateNode.DefaultKey"));
    expression_ = lui_text(ui, "!expr", tr("EvaluateNode.ExpressionField"), "");
    refresh_name();
}

void EvaluateNode::on_event(luma_event* event)
{
    char* result = luma_expression(expression_.constData(), event);
    luma_event_set(event, key_.constData(), result);
    // The result string belongs to this node and is released once it has been set.
    luma_string_destroy(result);
    to_parent(event);
}

} // namespace luma::nodes
