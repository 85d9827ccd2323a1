/*
 * Builds one row of the rack tree as a relay. The constructor subscribes to the project's
 * child-list notifier and, when there is one, to the node's manager, and re-emits their signals as
 * this object's own. Notifier signals name the owning list first; only those that name this row's
 * list pass, with that id stripped and size_t indexes turned into int for the view side. Every
 * connection uses this object as context, so all of them end when the row is deleted.
 */
#include "rack_panel_node_view_model.h"

#include "engine/node_manager.h"
#include "model/children.h"
#include "model/notifier.h"

namespace luma::widgets {

RackPanelNodeViewModel::RackPanelNodeViewModel(const QUuid& id, const QUuid& parent,
                                               model::Children& children,
                                               engine::NodeManager* manager, QObject* owner)
    : QObject(owner), id_(id), parent_(parent), children_(children), manager_(manager)
{
    // The changes of this row's list, out of the project's: the first argument names the list.
    model::Notifier* notifier = children.notifier();
    const QUuid list_owner = children.owner();
    // relay connects one notifier signal and hands the arguments after the list id to emit_change;
    // for example added(list, id, index) arrives as emit_change(id, index).
    const auto relay = [this, notifier, list_owner](auto signal, auto emit_change) {
        connect(notifier, signal, this, [list_owner, emit_change](const QUuid& list, auto... change) {
            if (list == list_owner)
                emit_change(change...);
        });
    };
    // Without a notifier no child-list changes are relayed; the row still gets its manager's
    // signals.
    if (notifier) {
        using model::Notifier;
        relay(&Notifier::before_added, [this](const QUuid&, size_t index) { emit before_child_added(int(index)); });
        relay(&Notifier::added, [this](const QUuid&, size_t) { emit child_added(); });
        relay(&Notifier::before_moved,
              [this](size_t from, size_t to) { emit before_child_moved(int(from), int(to)); });
        relay(&Notifier::moved, [this](size_t, size_t) { emit child_moved(); });
        relay(&Notifier::before_removed, [this](const QUuid&, size_t index) { emit before_child_removed(int(index)); });
        relay(&Notifier::removed, [this](const QUuid&, size_t) { emit child_removed(); });
        relay(&Notifier::external_move_emitted, [this](size_t src, const QUuid& dest_parent, size_t dest) {
            emit external_move_emitted(int(src), dest_parent, int(dest));
        });
        relay(&Notifier::external_move_received, [this](const QUuid& src_parent, size_t src, size_t dest) {
            emit external_move_received(src_parent, int(src), int(dest));
        });
    }
    // The root row has no manager, so it relays only changes of the rack's top-level list.
    if (manager) {
        using engine::NodeManager;
        connect(manager, &NodeManager::instance_name_changed, this, &RackPanelNodeViewModel::name_changed);
        connect(manager, &NodeManager::decoration_changed, this, &RackPanelNodeViewModel::decoration_changed);
        connect(manager, &NodeManager::triggered, this, &RackPanelNodeViewModel::triggered);
        connect(manager, &NodeManager::emitted, this, &RackPanelNodeViewModel::emitted);
    }
}

} // namespace luma::widgets
