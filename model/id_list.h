// Shared editing of an ordered id list whose owner announces each change with a before_
// signal (list unchanged) and its pair (list changed). Used by Children and Profile, whose
// signals carry different names but the same contract.
#pragma once

#include <QList>
#include <QUuid>

#include <functional>

namespace luma::model::id_list {

template <typename Owner>
using IdSignal = void (Owner::*)(const QUuid&, size_t);
template <typename Owner>
using MoveSignal = void (Owner::*)(size_t, size_t);

template <typename Owner>
bool insert(Owner& owner, QList<QUuid>& ids, size_t index, const QUuid& id,
            IdSignal<Owner> before, IdSignal<Owner> after)
{
    if (index > size_t(ids.size()))
        return false;
    std::invoke(before, owner, id, index);
    ids.insert(qsizetype(index), id);
    std::invoke(after, owner, id, index);
    return true;
}

template <typename Owner>
bool move(Owner& owner, QList<QUuid>& ids, size_t from_index, size_t to_index,
          MoveSignal<Owner> before, MoveSignal<Owner> after)
{
    if (from_index >= size_t(ids.size()) || to_index >= size_t(ids.size()))
        return false;
    std::invoke(before, owner, from_index, to_index);
    ids.move(qsizetype(from_index), qsizetype(to_index));
    std::invoke(after, owner, from_index, to_index);
    return true;
}

template <typename Owner>
bool remove(Owner& owner, QList<QUuid>& ids, size_t index, IdSignal<Owner> before,
            IdSignal<Owner> after)
{
    if (index >= size_t(ids.size()))
        return false;
    const QUuid id = ids[qsizetype(index)];
    std::invoke(before, owner, id, index);
    ids.removeAt(qsizetype(index));
    std::invoke(after, owner, id, index);
    return true;
}

} // namespace luma::model::id_list
