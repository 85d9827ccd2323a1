/*
 * Edits the project's rack order through id_list. Each before/after announcement becomes the
 * before_rack_/rack_ signal pair on the notifier held directly, rather than through an Address.
 * Listing and unlisting carry the id; reordering carries only the indexes.
 */
#include "profile.h"

#include "id_list.h"

namespace luma::model {

bool Profile::insert(size_t index, const QUuid& id)
{
    return id_list::insert(ids_, index, id, [&](bool after) {
        if (notifier_)
            after ? emit notifier_->rack_listed(id, index) : emit notifier_->before_rack_listed(id, index);
    });
}

bool Profile::move(size_t from_index, size_t to_index)
{
    return id_list::move(ids_, from_index, to_index, [&](bool after) {
        if (notifier_) {
            after ? emit notifier_->rack_reordered(from_index, to_index)
                  : emit notifier_->before_rack_reordered(from_index, to_index);
        }
    });
}

bool Profile::remove(size_t index)
{
    return id_list::remove(ids_, index, [&](bool after, const QUuid& id) {
        if (notifier_) {
            after ? emit notifier_->rack_unlisted(id, index)
                  : emit notifier_->before_rack_unlisted(id, index);
        }
    });
}

} // namespace luma::model
