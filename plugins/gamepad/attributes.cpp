/*
 * Describes the 23 gamepad attributes by index and converts between them and a pad's raw report.
 * read_attribute and write_attribute map each index to a button bit, a trigger byte or a pair of
 * signed stick axes; attributes_of counts an attribute as present when its field in a capability
 * report is nonzero; attribute_label and device_name_key swap in label keys of wheels, flight
 * sticks, guitars and drum kits.
 */
#include "attributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace gamepad {

using luma::platform::PadCapabilities;
using luma::platform::PadState;
namespace button = luma::platform::pad_button;
namespace subtype = luma::platform::pad_subtype;

// The order is the index used everywhere: 0–16 are buttons (10 and 11 being the triggers read as
// buttons), 17–18 triggers, 19–20 sticks, 21–22 motors. Each trigger button shares its label key
// with its analog trigger.
const std::array<Attribute, attribute_count> attributes{{
    {"button_dpad_up", AttributeKind::button, "GenericGamepad.ButtonDPadUp"},
    {"button_dpad_down", AttributeKind::button, "GenericGamepad.ButtonDPadDown"},
    {"button_dpad_left", AttributeKind::button, "GenericGamepad.ButtonDPadLeft"},
    {"button_dpad_right", AttributeKind::button, "GenericGamepad.ButtonDPadRight"},
    {"button_start", AttributeKind::button, "GenericGamepad.ButtonStart"},
    {"button_back", AttributeKind::button, "GenericGamepad.ButtonBack"},
    {"button_left_thumb", AttributeKind::button, "GenericGamepad.ButtonLeftThumb"},
    {"button_right_thumb", AttributeKind::button, "GenericGamepad.ButtonRightThumb"},
    {"button_left_shoulder", AttributeKind::button, "GenericGamepad.ButtonLeftShoulder"},
    {"button_right_shoulder", AttributeKind::button, "GenericGamepad.ButtonRightShoulder"},
    {"button_left_trigger", AttributeKind::button, "GenericGamepad.TriggerLeft"},
    {"button_right_trigger", AttributeKind::button, "GenericGamepad.TriggerRight"},
    {"button_guide", AttributeKind::button, "GenericGamepad.ButtonGuide"},
    {"button_a", AttributeKind::button, "GenericGamepad.ButtonA"},
    {"button_b", AttributeKind::button, "GenericGamepad.ButtonB"},
    {"button_x", AttributeKind::button, "GenericGamepad.ButtonX"},
    {"button_y", AttributeKind::button, "GenericGamepad.ButtonY"},
    {"trigger_left", AttributeKind::trigger, "GenericGamepad.TriggerLeft"},
    {"trigger_right", AttributeKind::trigger, "GenericGamepad.TriggerRight"},
    {"stick_left", AttributeKind::stick, "GenericGamepad.StickLeft"},
    {"stick_right", AttributeKind::stick, "GenericGamepad.StickRight"},
    {"motor_left", AttributeKind::motor, "GenericGamepad.MotorLarge"},
    {"motor_right", AttributeKind::motor, "GenericGamepad.MotorSmall"},
}};

namespace {

// The button bit of attributes 0–16; 0 for the trigger buttons, which read their trigger.
constexpr std::array<uint16_t, 17> button_bits{
    button::dpad_up, button::dpad_down, button::dpad_left, button::dpad_right,
    button::start, button::back, button::left_thumb, button::right_thumb,
    button::left_shoulder, button::right_shoulder, 0, 0, button::guide,
    button::a, button::b, button::x, button::y};

constexpr double left_dead_zone = 7849.0 / 32767.0;
constexpr double right_dead_zone = 8689.0 / 32767.0;

// A template so that it gives a writable byte for a report being written and a const one for a
// state being read. Any index other than the two left ones selects the right trigger.
template <class State>
auto& trigger_of(size_t index, State& state)
{
    return index == attribute::button_left_trigger || index == attribute::trigger_left
               ? state.left_trigger
               : state.right_trigger;
}

// The attributes each device kind renames: its key prefix replaces "GenericGamepad".
struct Renames {
    const char* prefix;
    std::vector<size_t> indices;
};

const Renames* renames_of(uint8_t kind)
{
    using namespace attribute;
    // Guitar indices 0, 1, 8 and 13–16 are D-pad up and down, left shoulder and A, B, X, Y; drum
    // kits rename the last five of these.
    static const Renames wheel{"WheelGamepad", {button_left_trigger, button_right_trigger,
                                                trigger_left, trigger_right, stick_left}};
    static const Renames flight{"FlightStickGamepad",
                                {button_left_trigger, button_right_trigger, trigger_left,
                                 trigger_right, stick_left, stick_right}};
    static const Renames guitar{"GuitarGamepad", {0, 1, 8, 13, 14, 15, 16}};
    static const Renames drums{"DrumkitGamepad", {8, 13, 14, 15, 16}};
    switch (kind) {
    case subtype::wheel: return &wheel;
    case subtype::flight_stick: return &flight;
    case subtype::guitar: return &guitar;
    case subtype::drum_kit: return &drums;
    default: return nullptr;
    }
}

} // namespace

double axis_value(int16_t raw)
{
    return raw < 0 ? raw / 32768.0 : raw / 32767.0;
}

int16_t axis_raw(double value)
{
    const double clamped = std::clamp(value, -1.0, 1.0);
    return int16_t(std::lround(clamped < 0 ? clamped * 32768.0 : clamped * 32767.0));
}

AttributeValue read_attribute(size_t index, const PadState& state)
{
    AttributeValue value;
    // A button with a bit reads 1 when the bit is set; a trigger button reads 1 only when its byte
    // exceeds trigger_threshold; an analog trigger is its byte over 255, so 128 reads about 0.502.
    if (index < button_bits.size() && button_bits[index] != 0) {
        value.value = (state.buttons & button_bits[index]) ? 1 : 0;
    } else if (index == attribute::button_left_trigger || index == attribute::button_right_trigger) {
        value.value = trigger_of(index, state) > trigger_threshold ? 1 : 0;
    } else if (index == attribute::trigger_left || index == attribute::trigger_right) {
        value.value = trigger_of(index, state) / 255.0;
    } else if (index == attribute::stick_left) {
        // Each stick reading carries its x, its y and its own dead zone.
        value = {0, axis_value(state.thumb_lx), axis_value(state.thumb_ly), left_dead_zone};
    } else if (index == attribute::stick_right) {
        value = {0, axis_value(state.thumb_rx), axis_value(state.thumb_ry), right_dead_zone};
    }
    // Motors and any index out of range fall through to a default value.
    return value;
}

// Neutral values are what every attribute reads from a value-initialised report, with no buttons
// and zero triggers and sticks.
AttributeValues neutral_values()
{
    AttributeValues values{};
    for (size_t index = 0; index < attribute_count; ++index)
        values[index] = read_attribute(index, PadState{});
    return values;
}

void write_attribute(size_t index, const AttributeValue& value, PadState& report)
{
    // Buttons with a bit are set or cleared outright, so a released button clears the bit.
    if (index < button_bits.size() && button_bits[index] != 0) {
        if (value.pressed())
            report.buttons |= button_bits[index];
        else
            report.buttons &= uint16_t(~button_bits[index]);
    } else if (index == attribute::button_left_trigger || index == attribute::button_right_trigger) {
        uint8_t& trigger = trigger_of(index, report);
        // A trigger button only raises its trigger to 255, and only when it is at or below the
        // threshold; releasing never lowers it, so an analog value already past the threshold is
        // kept.
        if (value.pressed() && trigger <= trigger_threshold)
            trigger = 255;
    } else if (index == attribute::trigger_left || index == attribute::trigger_right) {
        // The value is clamped to [0, 1] and rounded: 0.5 gives 127.5, then 128.
        trigger_of(index, report) = uint8_t(std::lround(std::clamp(value.value, 0.0, 1.0) * 255));
    } else if (index == attribute::stick_left) {
        report.thumb_lx = axis_raw(value.x);
        report.thumb_ly = axis_raw(value.y);
    } else if (index == attribute::stick_right) {
        report.thumb_rx = axis_raw(value.x);
        report.thumb_ry = axis_raw(value.y);
    }
}

std::vector<size_t> attributes_of(const PadCapabilities& capabilities)
{
    // A nonzero field in the capability report marks the attribute present; a trigger button and
    // its analog trigger share one byte, so both appear or neither.
    const PadState& report = capabilities.report;
    std::vector<size_t> present;
    for (size_t index = 0; index < attribute_count; ++index) {
        bool has = false;
        if (index < button_bits.size() && button_bits[index] != 0)
            has = report.buttons & button_bits[index];
        else if (index == attribute::button_left_trigger || index == attribute::trigger_left)
            has = report.left_trigger != 0;
        else if (index == attribute::button_right_trigger || index == attribute::trigger_right)
            has = report.right_trigger != 0;
        else if (index == attribute::stick_left)
            has = report.thumb_lx != 0 || report.thumb_ly != 0;
        else if (index == attribute::stick_right)
            has = report.thumb_rx != 0 || report.thumb_ry != 0;
        else if (index == attribute::motor_left)
            has = capabilities.left_motor != 0;
        else if (index == attribute::motor_right)
            has = capabilities.right_motor != 0;
        if (has)
            present.push_back(index);
    }
    return present;
}

AttributeLabel attribute_label(uint8_t kind, size_t index)
{
    // Out of range gives an empty key paired with false.
    if (index >= attribute_count)
        return {"", false};
    // The right stick of a guitar gets this fixed text instead of a key, paired with false as the
    // out-of-range result is.
    if (kind == subtype::guitar && index == attribute::stick_right)
        return {"Whammy bar/vertical orientation", false};
    const Renames* renames = renames_of(kind);
    // An attribute the device kind does not rename keeps its generic key.
    if (!renames || std::ranges::find(renames->indices, index) == renames->indices.end())
        return {attributes[index].label_key, true};
    // Every renamed key, made once: "GenericGamepad.ButtonA" becomes "GuitarGamepad.ButtonA".
    static const auto keys = [] {
        // Sized by drum_kit + 1 so it can be indexed by the subtype value; as a static the strings
        // outlive every caller, so the c_str pointers handed out stay valid. Entries not renamed
        // stay empty but are never returned, as the check above filters them out.
        std::array<std::array<std::string, attribute_count>, subtype::drum_kit + 1> all;
        for (uint8_t each : {subtype::wheel, subtype::flight_stick, subtype::guitar, subtype::drum_kit}) {
            // strchr keeps the dot and what follows, so only the prefix is replaced.
            for (size_t renamed : renames_of(each)->indices)
                all[each][renamed] = std::string(renames_of(each)->prefix)
                                     + std::strchr(attributes[renamed].label_key, '.');
        }
        return all;
    }();
    return {keys[kind][index].c_str(), true};
}

const char* device_name_key(uint8_t kind)
{
    // The key holds a %1 placeholder; any subtype not listed gets the generic key.
    switch (kind) {
    case subtype::wheel: return "WheelGamepad.Name.%1";
    case subtype::flight_stick: return "FlightStickGamepad.Name.%1";
    case subtype::guitar: return "GuitarGamepad.Name.%1";
    case subtype::drum_kit: return "DrumkitGamepad.Name.%1";
    default: return "GenericGamepad.Name.%1";
    }
}

} // namespace gamepad
