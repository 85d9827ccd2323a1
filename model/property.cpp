/*
 * Stores a new value and, only when it differs and a collection is set, asks the collection to
 * report it.
 */
#include "property.h"

#include "property_collection.h"

namespace luma::model {

void Property::set(PropertyValue value)
{
    if (value == value_)
        return;
    value_ = std::move(value);
    if (collection_)
        collection_->report(*this);
}

} // namespace luma::model
