// RackPanelNodeViewModel: one row of the rack tree: relays its node's changes (name,
// decoration, flashes, child list) to the rack panel's view model. Main thread. Borrows the
// node and its manager, which outlive it (the rack panel drops a row before its node leaves).
// Signals: name_changed, decoration_changed, triggered, emitted; before_child_added(index)/
// child_added, before_child_moved(from, to)/child_moved, before_child_removed(index)/
// child_removed around changes of its children (also of the rack's top level for the root
// row); external_move_emitted(src_index, dest_parent, dest_index) and
// external_move_received(src_parent, src_index, dest_index) around moves between lists.
#pragma once

#include <QObject>
#include <QUuid>

namespace luma::engine {
class NodeManager;
}

namespace luma::model {
class Children;
}

namespace luma::widgets {

class RackPanelNodeViewModel : public QObject {
    Q_OBJECT
public:
    // manager is null for the root row, which stands for the rack's top level.
    RackPanelNodeViewModel(const QUuid& id, const QUuid& parent, model::Children& children,
                           engine::NodeManager* manager, QObject* owner = nullptr);

    const QUuid& id() const { return id_; }
    const QUuid& parent_id() const { return parent_; }
    // After a move to another list.
    void set_parent_id(const QUuid& parent) { parent_ = parent; }
    const model::Children& children() const { return children_; }
    engine::NodeManager* manager() const { return manager_; }

signals:
    void name_changed();
    void decoration_changed();
    void triggered();
    void emitted();
    void before_child_added(int index);
    void child_added();
    void before_child_moved(int from_index, int to_index);
    void child_moved();
    void before_child_removed(int index);
    void child_removed();
    void external_move_emitted(int src_index, const QUuid& dest_parent, int dest_index);
    void external_move_received(const QUuid& src_parent, int src_index, int dest_index);

private:
    QUuid id_;
    QUuid parent_;
    model::Children& children_;
    engine::NodeManager* manager_;
};

} // namespace luma::widgets
