// Game pads as the gamepad plugin's read thread sees them, in the XInput layout whatever the
// back end: up to four pads, each under a user index 0–3, with a state (button bits, two
// trigger bytes, four signed 16-bit thumb axes, up positive), capabilities and two motors.
//
// Threads: a Pads object is made, used and destroyed on one thread, the read thread (SDL
// allows nothing else).
#pragma once

#include <cstdint>

namespace luma::platform {

inline constexpr int pad_user_count = 4;

// Button bits of PadState::buttons.
namespace pad_button {
constexpr uint16_t dpad_up = 0x0001;
constexpr uint16_t dpad_down = 0x0002;
constexpr uint16_t dpad_left = 0x0004;
constexpr uint16_t dpad_right = 0x0008;
constexpr uint16_t start = 0x0010;
constexpr uint16_t back = 0x0020;
constexpr uint16_t left_thumb = 0x0040;
constexpr uint16_t right_thumb = 0x0080;
constexpr uint16_t left_shoulder = 0x0100;
constexpr uint16_t right_shoulder = 0x0200;
constexpr uint16_t guide = 0x0400;
constexpr uint16_t a = 0x1000;
constexpr uint16_t b = 0x2000;
constexpr uint16_t x = 0x4000;
constexpr uint16_t y = 0x8000;
} // namespace pad_button

// Device subtypes of PadCapabilities::subtype.
namespace pad_subtype {
constexpr uint8_t gamepad = 1;
constexpr uint8_t wheel = 2;
constexpr uint8_t arcade_stick = 3;
constexpr uint8_t flight_stick = 4;
constexpr uint8_t guitar = 6;
constexpr uint8_t drum_kit = 8;
} // namespace pad_subtype

struct PadState {
    uint16_t buttons = 0;
    uint8_t left_trigger = 0;
    uint8_t right_trigger = 0;
    int16_t thumb_lx = 0;
    int16_t thumb_ly = 0;
    int16_t thumb_rx = 0;
    int16_t thumb_ry = 0;

    bool operator==(const PadState&) const = default;
};

// What a pad has: in `report`, the buttons it has carry their bit and the triggers, thumb
// axes and motors it has are non-zero.
struct PadCapabilities {
    uint8_t subtype = pad_subtype::gamepad;
    PadState report;
    uint16_t left_motor = 0;
    uint16_t right_motor = 0;
};

// The capabilities of a full Xbox 360 pad.
PadCapabilities full_pad_capabilities(uint8_t subtype = pad_subtype::gamepad);

// How long a back end may run the motors after set_state (SDL's longest rumble): set them
// again before this has passed to keep them running.
inline constexpr int64_t motor_hold_ms = 0xFFFF;

// Steady time in nanoseconds, the clock motor holds and pad effects are measured on.
int64_t steady_ns();

class Pads {
public:
    virtual ~Pads() = default;
    // Takes in what happened since the last call (pads that came or went, new input); true
    // when pads came or went.
    virtual bool update() = 0;
    // False when no pad has that user index.
    virtual bool get_state(int user, PadState& state) = 0;
    virtual bool get_capabilities(int user, PadCapabilities& capabilities) = 0;
    // Motor speeds, 0–65535, for at least motor_hold_ms; false when no pad has that user
    // index.
    virtual bool set_state(int user, uint16_t left_motor, uint16_t right_motor) = 0;
};

} // namespace luma::platform
