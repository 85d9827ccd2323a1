// gamepad::Gamepad: one pad as the nodes see it: its name, whether it is there, the
// attributes it has and their last values, and the effects actions put on it. The four
// physical pads are plain Gamepads; the virtual pad is a Game::GamepadImpl. Main thread;
// owned by Gamepads (the virtual one by Game).
//
// Signals: metadata_changed when the pad came, went or changed kind (is_connected_changed
// follows when that changed); attribute_changed(attribute) for every value the read thread
// reported changed.
#pragma once

#include "attributes.h"
#include "effects.h"
#include "read_thread.h"

#include <QByteArray>
#include <QObject>

#include <optional>

namespace gamepad {

class Gamepads;

class Gamepad : public QObject {
    Q_OBJECT
public:
    Gamepad(Gamepads& owner, size_t index);

    size_t index() const { return index_; }
    // The translated name: by device kind and number, or as disconnected.
    virtual QByteArray name() const;
    bool is_connected() const { return metadata_.connected; }
    uint8_t subtype() const { return metadata_.subtype; }
    const std::vector<size_t>& attributes() const { return metadata_.attributes; }
    bool has_attribute(size_t attribute) const;
    AttributeValue value(size_t attribute) const;
    // The translated label this kind of device gives the attribute.
    QByteArray attribute_label(size_t attribute) const;

    // An action's effect on one attribute, replacing any earlier one; nullopt removes it.
    void set_effect(size_t attribute, std::optional<Effect> effect);

    // From Gamepads, as the read thread reports.
    void update_metadata(const GamepadMetadata& metadata);
    void update_attribute(size_t attribute, const AttributeValue& value);

signals:
    void metadata_changed();
    void is_connected_changed();
    void attribute_changed(size_t attribute);

private:
    Gamepads& owner_;
    size_t index_;
    GamepadMetadata metadata_;
    AttributeValues values_ = neutral_values();
};

} // namespace gamepad
