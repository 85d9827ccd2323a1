#include "property_collection.h"

namespace luma::model {

PropertyCollection::~PropertyCollection()
{
    qDeleteAll(properties_);
}

Property* PropertyCollection::find_or_create(const QString& full_key)
{
    Property*& slot = properties_[full_key];
    if (!slot) {
        slot = new Property;
        key_order_.append(full_key);
    }
    return slot;
}

} // namespace luma::model
