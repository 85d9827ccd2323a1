#include "children.h"

#include "id_list.h"

namespace luma::model {

bool Children::insert(size_t index, const QUuid& id)
{
    return id_list::insert(*this, ids_, index, id, &Children::before_added, &Children::added);
}

bool Children::move(size_t from_index, size_t to_index)
{
    return id_list::move(*this, ids_, from_index, to_index, &Children::before_moved,
                         &Children::moved);
}

bool Children::remove(size_t index)
{
    return id_list::remove(*this, ids_, index, &Children::before_removed, &Children::removed);
}

bool Children::move_external(Children& src, const QUuid& src_parent, size_t src_index,
                             Children& dest, const QUuid& dest_parent, size_t dest_index)
{
    if (&src == &dest || src_index >= src.size() || dest_index > dest.size())
        return false;
    const QUuid id = src.at(src_index);
    emit src.external_move_emitted(src_index, dest_parent, dest_index);
    src.remove(src_index);
    dest.insert(dest_index, id);
    emit dest.external_move_received(src_parent, src_index, dest_index);
    return true;
}

} // namespace luma::model
