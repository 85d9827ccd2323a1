/*
 * Edits a child id list through id_list, turning each before/after announcement into the matching
 * Notifier signal pair, which carries the owner's id and the call's indexes. A list with no
 * notifier still changes but emits nothing.
 */
#include "children.h"

#include "id_list.h"

namespace luma::model {

bool Children::insert(size_t index, const QUuid& id)
{
    return id_list::insert(ids_, index, id, [&](bool after) {
        if (Notifier* n = notifier())
            after ? emit n->added(address_->id, id, index) : emit n->before_added(address_->id, id, index);
    });
}

bool Children::move(size_t from_index, size_t to_index)
{
    return id_list::move(ids_, from_index, to_index, [&](bool after) {
        if (Notifier* n = notifier()) {
            after ? emit n->moved(address_->id, from_index, to_index)
                  : emit n->before_moved(address_->id, from_index, to_index);
        }
    });
}

bool Children::remove(size_t index)
{
    return id_list::remove(ids_, index, [&](bool after, const QUuid& id) {
        if (Notifier* n = notifier()) {
            after ? emit n->removed(address_->id, id, index)
                  : emit n->before_removed(address_->id, id, index);
        }
    });
}

bool Children::move_external(Children& src, const QUuid& src_parent, size_t src_index,
                             Children& dest, const QUuid& dest_parent, size_t dest_index)
{
    // Moves within one list go through move(); dest_index may equal dest's size to append.
    if (&src == &dest || src_index >= src.size() || dest_index > dest.size())
        return false;
    const QUuid id = src.at(src_index);
    // Observers see external_move_emitted, before_removed, removed, before_added, added,
    // external_move_received, in that order; the checks above let both edits succeed.
    if (Notifier* n = src.notifier())
        emit n->external_move_emitted(src.address_->id, src_index, dest_parent, dest_index);
    src.remove(src_index);
    dest.insert(dest_index, id);
    if (Notifier* n = dest.notifier())
        emit n->external_move_received(dest.address_->id, src_parent, src_index, dest_index);
    return true;
}

} // namespace luma::model
