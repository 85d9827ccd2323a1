#include "profile.h"

#include "id_list.h"

namespace luma::model {

bool Profile::insert(size_t index, const QUuid& id)
{
    return id_list::insert(*this, ids_, index, id, &Profile::before_rack_added,
                           &Profile::rack_added);
}

bool Profile::move(size_t from_index, size_t to_index)
{
    return id_list::move(*this, ids_, from_index, to_index, &Profile::before_rack_moved,
                         &Profile::rack_moved);
}

bool Profile::remove(size_t index)
{
    return id_list::remove(*this, ids_, index, &Profile::before_rack_removed,
                           &Profile::rack_removed);
}

} // namespace luma::model
