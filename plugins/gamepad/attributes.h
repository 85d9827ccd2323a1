// The 23 attributes a pad can have (buttons, triggers, sticks, motors), how each is read
// from a state in the XInput layout and written back into a report, which ones a pad has by
// its capabilities, and how each kind of device labels them. Pure; any thread.
#pragma once

#include "platform/pad.h"

#include <QMetaType>

#include <array>
#include <cstddef>
#include <vector>

namespace gamepad {

enum class AttributeKind { button, trigger, stick, motor };

struct Attribute {
    const char* name;      // stored in node properties ("button_a")
    AttributeKind kind;
    const char* label_key; // the generic label
};

inline constexpr size_t attribute_count = 23;
extern const std::array<Attribute, attribute_count> attributes;

namespace attribute {
constexpr size_t button_left_trigger = 10;
constexpr size_t button_right_trigger = 11;
constexpr size_t trigger_left = 17;
constexpr size_t trigger_right = 18;
constexpr size_t stick_left = 19;
constexpr size_t stick_right = 20;
constexpr size_t motor_left = 21;
constexpr size_t motor_right = 22;
} // namespace attribute

// One attribute's value: a button is 0 or 1 in value; a trigger or motor 0.0–1.0 in value;
// a stick x and y (−1.0…1.0, up positive) with its dead zone.
struct AttributeValue {
    double value = 0;
    double x = 0;
    double y = 0;
    double dead_zone = 0;

    bool pressed() const { return value != 0; }
    bool operator==(const AttributeValue&) const = default;
};

using AttributeValues = std::array<AttributeValue, attribute_count>;

// A trigger reads as its button once it is past this many of 255.
inline constexpr int trigger_threshold = 30;

// The value of an input attribute in state; motors read as stopped.
AttributeValue read_attribute(size_t index, const luma::platform::PadState& state);
// What a pad at rest shows (sticks centred with their dead zones); a pad that comes reports
// only what differs from this.
AttributeValues neutral_values();
// Writes an input attribute's value into a report (buttons pressed set their bit, a trigger
// button pressed pulls its trigger fully unless it is past the threshold already).
void write_attribute(size_t index, const AttributeValue& value, luma::platform::PadState& report);
// An axis value −1.0…1.0 as read: a negative raw value divided by 32768, a positive one by
// 32767; and back, rounded and clamped.
double axis_value(int16_t raw);
int16_t axis_raw(double value);

// The attributes a pad with these capabilities has, in table order.
std::vector<size_t> attributes_of(const luma::platform::PadCapabilities& capabilities);

// What a device of this subtype calls an attribute: a key of the plugin's texts, or (for
// one guitar control) a fixed text.
struct AttributeLabel {
    const char* text;
    bool is_key;
};
AttributeLabel attribute_label(uint8_t subtype, size_t index);
// "GenericGamepad.Name.%1", "WheelGamepad.Name.%1" … by subtype.
const char* device_name_key(uint8_t subtype);

} // namespace gamepad

Q_DECLARE_METATYPE(gamepad::AttributeValue)
