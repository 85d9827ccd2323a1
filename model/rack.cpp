#include "rack.h"

namespace luma::model {

void Rack::set_name(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    emit name_changed(name_);
}

void Rack::set_is_enabled(bool is_enabled)
{
    if (is_enabled == is_enabled_)
        return;
    is_enabled_ = is_enabled;
    emit is_enabled_changed(is_enabled_);
}

} // namespace luma::model
