/*
 * Holds one pad's metadata and last values for the nodes. Gamepads feeds them in through
 * update_metadata and update_attribute, which emit only on real change. Effects go to the read
 * thread when one exists and are dropped otherwise.
 */
#include "gamepad.h"

#include "gamepads.h"
#include "texts.h"

#include "sdk/plugin.h"

#include <algorithm>

namespace gamepad {

Gamepad::Gamepad(Gamepads& owner, size_t index) : owner_(owner), index_(index) {}

QByteArray Gamepad::name() const
{
    luma_tr* text = luma::sdk::tr_arg(is_connected() ? device_name_key(subtype())
                                                     : "DisconnectedGamepad.%1");
    // Numbers count from 1: index 0 shows as pad 1.
    luma_tr_int(text, int32_t(index_ + 1));
    return finish(text);
}

bool Gamepad::has_attribute(size_t attribute) const
{
    return std::ranges::find(metadata_.attributes, attribute) != metadata_.attributes.end();
}

AttributeValue Gamepad::value(size_t attribute) const
{
    // An index past the table gives a zero value, not a neutral one.
    return attribute < attribute_count ? values_[attribute] : AttributeValue{};
}

QByteArray Gamepad::attribute_label(size_t attribute) const
{
    const AttributeLabel label = gamepad::attribute_label(subtype(), attribute);
    return label.is_key ? QByteArray(luma::sdk::tr(label.text)) : QByteArray(label.text);
}

void Gamepad::set_effect(size_t attribute, std::optional<Effect> effect)
{
    if (ReadThread* thread = owner_.thread())
        thread->set_effect(index_, attribute, effect);
}

void Gamepad::update_metadata(const GamepadMetadata& metadata)
{
    const bool was_connected = is_connected();
    metadata_ = metadata;
    // A new pad or kind starts from rest, since later reports carry only what differs.
    values_ = neutral_values();
    emit metadata_changed();
    if (was_connected != is_connected())
        emit is_connected_changed();
}

void Gamepad::update_attribute(size_t attribute, const AttributeValue& value)
{
    // Unchanged values are dropped, so a repeated report fires no attribute_changed.
    if (attribute >= attribute_count || values_[attribute] == value)
        return;
    values_[attribute] = value;
    emit attribute_changed(attribute);
}

} // namespace gamepad
