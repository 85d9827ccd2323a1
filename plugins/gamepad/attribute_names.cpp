/*
 * Interns names to integers in order of first sight: the first new name gets 0, the next 1; name
 * maps back, empty outside that range.
 */
#include "attribute_names.h"

namespace gamepad {

int AttributeNames::intern(const QByteArray& name)
{
    const auto found = ids_.constFind(name);
    if (found != ids_.constEnd())
        return found.value();
    names_.append(name);
    ids_.insert(name, int(names_.size() - 1));
    return int(names_.size() - 1);
}

QByteArray AttributeNames::name(int id) const
{
    return id >= 0 && id < names_.size() ? names_[id] : QByteArray();
}

} // namespace gamepad
