#include "node_panel_view_model.h"

#include "texts.h"

#include "engine/node_manager.h"
#include "engine/project_manager.h"
#include "model/node.h"

namespace luma::widgets {

NodePanelViewModel::NodePanelViewModel(QObject* parent) : QObject(parent) {}

void NodePanelViewModel::set_project(engine::ProjectManager* manager)
{
    set_node({});
    manager_ = manager;
}

engine::NodeManager* NodePanelViewModel::node_manager() const
{
    return manager_ && !node_.isNull() ? manager_->node_manager(node_) : nullptr;
}

void NodePanelViewModel::set_node(const QUuid& node)
{
    const QUuid id = !node.isNull() && manager_ && manager_->node_manager(node) ? node : QUuid();
    if (id == node_)
        return;
    const bool was_enabled = is_enabled();
    disconnect(name_connection_);
    node_ = id;
    // The old page's widgets go once the panel has let go of them.
    lui::PageView old = std::move(page_);
    if (engine::NodeManager* manager = node_manager()) {
        name_connection_ = connect(manager, &engine::NodeManager::instance_name_changed, this,
                                   &NodePanelViewModel::title_changed);
        if (manager->instance())
            page_ = lui::show_page(manager->surface());
    }
    if (was_enabled != is_enabled())
        emit is_enabled_changed();
    emit title_changed();
    emit config_panel_changed();
}

QString NodePanelViewModel::title() const
{
    const engine::NodeManager* manager = node_manager();
    if (!manager)
        return tr_text("NodePanel.Title.None");
    const engine::NodeInstance* instance = manager->instance();
    if (!instance)
        return tr_args("NodePanel.Title.NotLoaded.%1", {manager->node().impl_id()});
    const QString& name = instance->instance_name();
    const QString& kind = instance->definition().name;
    // A kind that names an instance only once it is set up shows its own name meanwhile,
    // not an empty name followed by the kind in brackets.
    if (name.isEmpty() || name == kind)
        return tr_args("NodePanel.Title.%1", {kind});
    return tr_args("NodePanel.Title.%1.%2", {name, kind});
}

} // namespace luma::widgets
