// Notifier: the one object that announces every change of a model: a project, or the
// preferences of one plugin. Main thread. The model's values, lists, nodes and racks are plain
// objects; each reports its changes here with the id of its owner (the node or rack whose
// property or child list changed; the null id for a collection outside a project), and views,
// pages and routers filter by id.
//
// Signals, each emitted once per change and never for a write that changes nothing:
// - property_changed(owner, key) after a property took a different value;
// - kind_changed(node, impl_id) after a node's kind id changed;
// - rack_name_changed(rack, name), rack_is_enabled_changed(rack, on) after the setter
//   changed the value;
// - the child lists (owner: the node, or the rack for its top level): before_added/added,
//   before_moved/moved, before_removed/removed, the before_ signal while the list is still
//   unchanged and its pair right after; external_move_emitted before the source list
//   removes the id and external_move_received after the destination list inserted it;
// - the profile (the project's rack order): before_rack_listed/rack_listed,
//   before_rack_reordered/rack_reordered, before_rack_unlisted/rack_unlisted, paired the
//   same way.
//
// Why one notifier: a project holds tens of thousands of values; a QObject with connections
// for each costs more than the values themselves, and a view needs one connection, not one
// per value.
#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

namespace luma::model {

class Notifier : public QObject {
    Q_OBJECT
public:
    explicit Notifier(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void property_changed(const QUuid& owner, const QString& key);
    void kind_changed(const QUuid& node, const QString& impl_id);
    void rack_name_changed(const QUuid& rack, const QString& name);
    void rack_is_enabled_changed(const QUuid& rack, bool is_enabled);

    void before_added(const QUuid& owner, const QUuid& id, size_t index);
    void added(const QUuid& owner, const QUuid& id, size_t index);
    void before_moved(const QUuid& owner, size_t from_index, size_t to_index);
    void moved(const QUuid& owner, size_t from_index, size_t to_index);
    void before_removed(const QUuid& owner, const QUuid& id, size_t index);
    void removed(const QUuid& owner, const QUuid& id, size_t index);
    void external_move_emitted(const QUuid& owner, size_t src_index, const QUuid& dest_parent,
                               size_t dest_index);
    void external_move_received(const QUuid& owner, const QUuid& src_parent, size_t src_index,
                                size_t dest_index);

    void before_rack_listed(const QUuid& id, size_t index);
    void rack_listed(const QUuid& id, size_t index);
    void before_rack_reordered(size_t from_index, size_t to_index);
    void rack_reordered(size_t from_index, size_t to_index);
    void before_rack_unlisted(const QUuid& id, size_t index);
    void rack_unlisted(const QUuid& id, size_t index);
};

// Where a plain model object reports: its notifier (null while it belongs to none) and the
// id of its owner. Held by the node or rack; its lists and properties point to it.
struct Address {
    Notifier* notifier = nullptr;
    QUuid id;
};

} // namespace luma::model
