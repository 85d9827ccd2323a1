/*
 * Setters for a rack's name and enabled state: each stores the new value and tells the project's
 * notifier only when the value changed and a notifier is set.
 */
#include "rack.h"

namespace luma::model {

void Rack::set_name(const QString& name)
{
    if (name == name_)
        return;
    name_ = name;
    if (address_.notifier)
        emit address_.notifier->rack_name_changed(address_.id, name_);
}

void Rack::set_is_enabled(bool is_enabled)
{
    if (is_enabled == is_enabled_)
        return;
    is_enabled_ = is_enabled;
    if (address_.notifier)
        emit address_.notifier->rack_is_enabled_changed(address_.id, is_enabled_);
}

} // namespace luma::model
