// Profile: the racks of a project in display and file order. Main thread. Holds ids only.
// Each change is announced through the project's notifier by a before_rack_ signal (list
// unchanged) and its pair (list changed); see notifier.h. move() takes the final index of
// the moved id, as QList::move does.
#pragma once

#include "notifier.h"

#include <QList>
#include <QUuid>

namespace luma::model {

class Profile {
public:
    // notifier: the project's, which outlives the profile; null announces nothing.
    explicit Profile(Notifier* notifier = nullptr) : notifier_(notifier) {}
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const QList<QUuid>& rack_ids() const { return ids_; }
    size_t size() const { return size_t(ids_.size()); }
    // The index of id, or -1.
    qsizetype index_of(const QUuid& id) const { return ids_.indexOf(id); }

    bool insert(size_t index, const QUuid& id);
    bool move(size_t from_index, size_t to_index);
    bool remove(size_t index);

private:
    QList<QUuid> ids_;
    Notifier* notifier_;
};

} // namespace luma::model
