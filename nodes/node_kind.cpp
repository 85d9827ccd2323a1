#include "node_kind.h"

#include "pluginhost/host_plugin.h"

#include <QFile>


namespace luma::nodes {

void Node::to_children(luma_event* event) const
{
    luma_event_post(luma_node_child_sink(node_), event);
}

void Node::to_parent(luma_event* event) const
{
    luma_event_post(luma_node_parent_sink(node_), event);
}

luma_plugin* host()
{
    return pluginhost::host_plugin_handle();
}

const char* tr(const char* key)
{
    return luma_plugin_tr(host(), key);
}

namespace detail {

void register_node(luma_load* load, const KindInfo& kind, luma_node_def def)
{
    def.id = kind.id;
    def.name = tr(kind.name_key);
    def.category = tr(kind.category_key);
    QFile file(QStringLiteral(":/luma/icons/nodes/") + QString::fromLatin1(kind.icon_file));
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const luma_icon icon{0, bytes.constData(), bytes.size()};
    def.icon = bytes.isEmpty() ? nullptr : &icon;
    luma_register_node(load, &def);
    luma_register_node_name_key(load, kind.id, kind.name_key);
}

} // namespace detail

} // namespace luma::nodes
