// Shared editing of an ordered id list whose owner announces each change with a before_
// call (list unchanged) and its pair (list changed). Used by Children and Profile, which
// report to the notifier under different signal names but with the same contract.
#pragma once

#include <QList>
#include <QUuid>

namespace luma::model::id_list {

// announce(after) is called twice around each change: with false before, true after.
template <typename Announce>
bool insert(QList<QUuid>& ids, size_t index, const QUuid& id, Announce announce)
{
    if (index > size_t(ids.size()))
        return false;
    announce(false);
    ids.insert(qsizetype(index), id);
    announce(true);
    return true;
}

template <typename Announce>
bool move(QList<QUuid>& ids, size_t from_index, size_t to_index, Announce announce)
{
    if (from_index >= size_t(ids.size()) || to_index >= size_t(ids.size()))
        return false;
    announce(false);
    ids.move(qsizetype(from_index), qsizetype(to_index));
    announce(true);
    return true;
}

// announce(after, id) names the id removed.
template <typename Announce>
bool remove(QList<QUuid>& ids, size_t index, Announce announce)
{
    if (index >= size_t(ids.size()))
        return false;
    const QUuid id = ids[qsizetype(index)];
    announce(false, id);
    ids.removeAt(qsizetype(index));
    announce(true, id);
    return true;
}

} // namespace luma::model::id_list
