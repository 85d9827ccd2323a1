/*
 * Custom node: a page button starts a fresh event, filled from a text area of "key: value" lines,
 * and runs it through the children.
 */
#include "flow_nodes.h"

namespace luma::nodes {

namespace {

QByteArrayView trimmed_spaces(QByteArrayView text)
{
    // Only spaces are trimmed, so tabs and carriage returns stay part of the key or value.
    while (!text.isEmpty() && text.front() == ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ')
        text.chop(1);
    return text;
}

} // namespace

void fill_from_scope(luma_event* event, QByteArrayView scope)
{
    while (!scope.isEmpty()) {
        const qsizetype end = scope.indexOf('\n');
        const QByteArrayView line = end < 0 ? scope : scope.first(end);
        scope = end < 0 ? QByteArrayView() : scope.sliced(end + 1);
        // The key is what lies before the first colon, so "a: b: c" sets key "a" to "b: c"; a line
        // without a colon is skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = trimmed_spaces(line.first(colon)).toByteArray();
        const QByteArray value = trimmed_spaces(line.sliced(colon + 1)).toByteArray();
        luma_event_set(event, key.constData(), value.constData());
    }
}

void CustomNode::name(char* buffer)
{
    if (!has_name_)
        return;
    luma_tr* text = luma_plugin_tr_arg(host(), "OnCustomNode.Name.%1");
    luma_tr_str(text, name_.constData());
    luma_tr_end_str(text, buffer);
}

void CustomNode::build(luma_ui* ui)
{
    name_ = lui_text(ui, "!name", tr("OnCustomNode.NameField"), tr("OnCustomNode.DefaultName"));
    // The first pass comes after the instance reported its (still empty) name.
    const bool first = !std::exchange(has_name_, true);
    if (lui_did_invalidate(ui) || first)
        refresh_name();
    const QByteArray scope = lui_text_area(ui, "!scope", nullptr, tr("OnCustomNode.DefaultScope"));
    if (lui_button(ui, nullptr, tr("OnCustomNode.Trigger"))) {
        // The event exists only for this click: it is destroyed as soon as to_children returns.
        luma_event* event = luma_event_create();
        fill_from_scope(event, scope);
        to_children(event);
        luma_event_destroy(event);
    }
}

} // namespace luma::nodes
