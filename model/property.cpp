#include "property.h"

namespace luma::model {

void Property::set(PropertyValue value)
{
    if (value == value_)
        return;
    value_ = std::move(value);
    emit value_changed();
}

} // namespace luma::model
