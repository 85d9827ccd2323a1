// What action nodes do to a pad's attributes: hold one at a value, or move it in a smooth
// random pattern (one-dimensional simplex noise), until an end time. A pad's output is its
// base state (the fed pad, or nothing) with every live effect applied. Pure; any thread.
#pragma once

#include "attributes.h"

#include <array>
#include <cstdint>
#include <optional>

namespace gamepad {

struct Effect {
    enum class Mode { hold, random };
    Mode mode = Mode::hold;
    AttributeValue value;     // hold: the value shown
    double frequency_hz = 0;  // random: speed,
    double amplitude = 0;     // strength (0.0–1.0)
    double offset = 0;        // and phase of the pattern
    int64_t end_ns = 0;       // steady-clock time the effect ends at

    bool live(int64_t now_ns) const { return now_ns < end_ns; }
};

using Effects = std::array<std::optional<Effect>, attribute_count>;

// Gradient noise of t: zero at integers, continuous, within ±1, the same for the same t.
double simplex_noise(double t);
// The random pattern's speed from "!frequency" (0–200): 2^(3·s − 4) Hz with s = frequency /
// 100, plus 1 for buttons.
double random_frequency_hz(int frequency, bool button);
// An effect's value at now on top of base (what the attribute shows without it).
AttributeValue apply_effect(size_t index, const Effect& effect, const AttributeValue& base,
                            int64_t now_ns);
// base with the input attributes' live effects applied.
luma::platform::PadState apply_effects(const luma::platform::PadState& base,
                                       const Effects& effects, int64_t now_ns);
// A motor's speed (0.0–1.0): base with its live effect applied.
double motor_with_effects(size_t motor, double base, const Effects& effects, int64_t now_ns);

} // namespace gamepad
