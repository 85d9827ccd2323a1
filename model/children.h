// Children: the ordered ids of the child nodes of a rack or a node. Main thread.
// Holds ids only. Every change is announced twice through the owner's notifier (see
// notifier.h), by a before_ signal while the list is still unchanged and by its pair right
// after; a list whose owner is in no project announces nothing. Indexes out of range are
// ignored (false). move() takes the final index of the moved id, as QList::move does.
#pragma once

#include "notifier.h"

#include <QList>
#include <QUuid>

namespace luma::model {

class Children {
public:
    // address: the owner's, which outlives the list; null for a list of no owner.
    explicit Children(const Address* address = nullptr) : address_(address) {}
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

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

    // The notifier the list announces to, or null; the id its changes carry.
    Notifier* notifier() const { return address_ ? address_->notifier : nullptr; }
    QUuid owner() const { return address_ ? address_->id : QUuid(); }

private:

    QList<QUuid> ids_;
    const Address* address_;
};

} // namespace luma::model
