#include "rack_panel_node_view_model.h"

#include "engine/node_manager.h"
#include "model/children.h"

namespace luma::widgets {

RackPanelNodeViewModel::RackPanelNodeViewModel(const QUuid& id, const QUuid& parent,
                                               model::Children& children,
                                               engine::NodeManager* manager, QObject* owner)
    : QObject(owner), id_(id), parent_(parent), children_(children), manager_(manager)
{
    using model::Children;
    connect(&children, &Children::before_added, this,
            [this](const QUuid&, size_t index) { emit before_child_added(int(index)); });
    connect(&children, &Children::added, this, [this] { emit child_added(); });
    connect(&children, &Children::before_moved, this,
            [this](size_t from, size_t to) { emit before_child_moved(int(from), int(to)); });
    connect(&children, &Children::moved, this, [this] { emit child_moved(); });
    connect(&children, &Children::before_removed, this,
            [this](const QUuid&, size_t index) { emit before_child_removed(int(index)); });
    connect(&children, &Children::removed, this, [this] { emit child_removed(); });
    connect(&children, &Children::external_move_emitted, this,
            [this](size_t src, const QUuid& dest_parent, size_t dest) {
                emit external_move_emitted(int(src), dest_parent, int(dest));
            });
    connect(&children, &Children::external_move_received, this,
            [this](const QUuid& src_parent, size_t src, size_t dest) {
                emit external_move_received(src_parent, int(src), int(dest));
            });
    if (manager) {
        using engine::NodeManager;
        connect(manager, &NodeManager::instance_name_changed, this, &RackPanelNodeViewModel::name_changed);
        connect(manager, &NodeManager::decoration_changed, this, &RackPanelNodeViewModel::decoration_changed);
        connect(manager, &NodeManager::triggered, this, &RackPanelNodeViewModel::triggered);
        connect(manager, &NodeManager::emitted, this, &RackPanelNodeViewModel::emitted);
    }
}

} // namespace luma::widgets
