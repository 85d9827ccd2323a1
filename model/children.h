// Children: the ordered ids of the child nodes of a rack or a node. Main thread.
// Holds ids only. Every change is announced twice, by a before_ signal while the list is
// still unchanged and by its pair right after. Indexes out of range are ignored (false).
// move() takes the final index of the moved id, as QList::move does.
#pragma once

#include <QList>
#include <QObject>
#include <QUuid>

namespace luma::model {

class Children : public QObject {
    Q_OBJECT
public:
    explicit Children(QObject* parent = nullptr) : QObject(parent) {}

    const QList<QUuid>& ids() const { return ids_; }
    size_t size() const { return size_t(ids_.size()); }
    QUuid at(size_t index) const { return index < size() ? ids_[qsizetype(index)] : QUuid(); }
    // The index of id, or -1.
    qsizetype index_of(const QUuid& id) const { return ids_.indexOf(id); }

    bool insert(size_t index, const QUuid& id);
    bool move(size_t from_index, size_t to_index);
    bool remove(size_t index);

    // Moves the id at src_index of src to dest_index of dest (another list of the same
    // rack). Parents are named by node id, the null id standing for the rack's top level.
    static bool move_external(Children& src, const QUuid& src_parent, size_t src_index,
                              Children& dest, const QUuid& dest_parent, size_t dest_index);

signals:
    void before_added(const QUuid& id, size_t index);
    void added(const QUuid& id, size_t index);
    void before_moved(size_t from_index, size_t to_index);
    void moved(size_t from_index, size_t to_index);
    void before_removed(const QUuid& id, size_t index);
    void removed(const QUuid& id, size_t index);
    void external_move_emitted(size_t src_index, const QUuid& dest_parent, size_t dest_index);
    void external_move_received(const QUuid& src_parent, size_t src_index, size_t dest_index);

private:
    QList<QUuid> ids_;
};

} // namespace luma::model
