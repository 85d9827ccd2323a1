/*
 * Evaluates effects on pad attributes. One-dimensional gradient noise drives random effects, and
 * apply_effect turns one effect into a value on top of the attribute's own. apply_effects runs the
 * input attributes in table order on one report, so each reads what earlier writes left there.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gamepad {

namespace {

// The permutation of the reference gradient noise.
constexpr std::array<uint8_t, 256> permutation{
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,
    103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,
    0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149,
    56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166,
    77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,
    245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187,
    208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
    207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248,
    152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107,
    49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,
    150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

// The contribution of the lattice point with this hash at distance x: a gradient ±1…±8
// from the hash's low four bits, weighted by (1 − x²)⁴.
double corner(int64_t lattice, double x)
{
    // Only the low eight bits of the lattice index pick the entry, so the noise repeats every 256
    // units of t.
    const int hash = permutation[size_t(lattice & 0xFF)] & 15;
    double gradient = 1.0 + (hash & 7);
    if (hash & 8)
        gradient = -gradient;
    const double weight = 1.0 - x * x;
    // The weight is zero at x = ±1 and the factor x is zero at x = 0, so both corners give zero at
    // an integer t.
    return weight * weight * weight * weight * gradient * x;
}

} // namespace

double simplex_noise(double t)
{
    const auto i0 = int64_t(std::floor(t));
    const double x0 = t - double(i0);
    return 0.395 * (corner(i0, x0) + corner(i0 + 1, x0 - 1.0));
}

double random_frequency_hz(int frequency, bool button)
{
    // E.g. frequency 100 gives 0.5 Hz for a trigger or stick and 4 Hz for a button; 200 gives 4 Hz
    // and 32 Hz.
    const double s = frequency / 100.0 + (button ? 1.0 : 0.0);
    return std::exp2(3.0 * s - 4.0);
}

AttributeValue apply_effect(size_t index, const Effect& effect, const AttributeValue& base,
                            int64_t now_ns)
{
    const AttributeKind kind = attributes[index].kind;
    if (effect.mode == Effect::Mode::hold) {
        AttributeValue held = effect.value;
        held.dead_zone = base.dead_zone;
        return held;
    }
    // t counts down with the time left until end_ns; e.g. 2 s left at 0.5 Hz with offset 0.25
    // gives t = 1.25.
    const double t = double(effect.end_ns - now_ns) / 1e9 * effect.frequency_hz + effect.offset;
    const double n = simplex_noise(t);
    const double u = n * 0.5 + 0.5;
    AttributeValue out = base;
    switch (kind) {
    case AttributeKind::button:
        // A random button only ever adds presses: amplitude 0.3 presses it whenever u ≤ 0.3, and a
        // pressed base stays pressed.
        if (effect.amplitude >= u)
            out.value = 1;
        break;
    case AttributeKind::trigger:
    case AttributeKind::motor:
        // Added on top of the base and capped at 1: base 0.5, u 0.8, amplitude 0.5 gives 0.9.
        out.value = std::min(1.0, base.value + u * effect.amplitude);
        break;
    case AttributeKind::stick: {
        // The noise picks a direction: n = 0 pushes up by the amplitude and n = 0.25 pushes right.
        const double angle = 2.0 * std::numbers::pi * n;
        out.x = std::clamp(base.x + std::sin(angle) * effect.amplitude, -1.0, 1.0);
        out.y = std::clamp(base.y + std::cos(angle) * effect.amplitude, -1.0, 1.0);
        break;
    }
    }
    return out;
}

luma::platform::PadState apply_effects(const luma::platform::PadState& base,
                                       const Effects& effects, int64_t now_ns)
{
    luma::platform::PadState report = base;
    // Stops before motor_left, so the motors are left to motor_with_effects.
    for (size_t index = 0; index < attribute::motor_left; ++index) {
        const std::optional<Effect>& effect = effects[index];
        if (effect && effect->live(now_ns))
            write_attribute(index, apply_effect(index, *effect, read_attribute(index, report), now_ns),
                            report);
    }
    return report;
}

double motor_with_effects(size_t motor, double base, const Effects& effects, int64_t now_ns)
{
    const std::optional<Effect>& effect = effects[motor];
    if (!effect || !effect->live(now_ns))
        return base;
    // The base speed is wrapped as the value, and a held value is clamped to 0…1.
    return std::clamp(apply_effect(motor, *effect, {base}, now_ns).value, 0.0, 1.0);
}

} // namespace gamepad
