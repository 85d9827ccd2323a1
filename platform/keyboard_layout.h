// KeyboardLayout: a keyboard layout read through libxkbcommon, and the group of it in use:
// which keys type a keysym, with which modifiers, and which keys are the modifiers of the
// combination test. Key codes are xkb's. A value, cheap to copy; any thread (the keymap it
// shares is never changed).
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct xkb_keymap;

namespace luma::platform {

namespace modifier {
constexpr uint32_t alt = 1;
constexpr uint32_t ctrl = 2;
constexpr uint32_t shift = 4;
constexpr uint32_t meta = 8;
// AltGr: only ever needed to type a character, never part of a combination.
constexpr uint32_t level3 = 16;
} // namespace modifier

// A key and the modifiers (shift, level3) it needs to type a keysym.
struct KeyStroke {
    uint32_t code;
    uint32_t modifiers;
    bool operator==(const KeyStroke&) const = default;
};

class KeyboardLayout {
public:
    // Types nothing.
    KeyboardLayout() = default;
    // Takes over keymap (null: types nothing); group: the group in use.
    KeyboardLayout(xkb_keymap* keymap, uint32_t group);

    // The layout xkb's rules make of the names ("de", variant "nodeadkeys", …); an invalid
    // layout when the names are unknown.
    static KeyboardLayout from_names(const QString& layout, const QString& variant = {},
                                     const QString& model = {}, const QString& options = {});

    bool is_valid() const { return keymap_ != nullptr; }
    // The name of the group in use ("German"); empty for none.
    QString name() const;
    // The same keymap with another group in use.
    KeyboardLayout in_group(uint32_t group) const { return KeyboardLayout(keymap_, group); }

    // The keys that type keysym in the group in use, needing the fewest modifiers; none where
    // the layout cannot type it.
    std::vector<KeyStroke> strokes(uint32_t keysym) const;
    // Whether code types keysym (as strokes() finds it).
    bool types(uint32_t code, uint32_t keysym) const;
    // The keysym code types without modifiers; 0 for none.
    uint32_t keysym(uint32_t code) const;
    // The combination modifier (shift, ctrl, alt, meta) code is; 0 for any other key.
    uint32_t modifier_of(uint32_t code) const;
    // A key that puts modifier down (one of the bits above); 0 where the layout has none.
    uint32_t code_of_modifier(uint32_t modifier) const;
    // The combination modifiers among the codes.
    uint32_t modifiers_of(const std::vector<uint32_t>& codes) const;

private:
    KeyboardLayout(std::shared_ptr<xkb_keymap> keymap, uint32_t group)
        : keymap_(std::move(keymap)), group_(group)
    {
    }

    std::shared_ptr<xkb_keymap> keymap_;
    uint32_t group_ = 0;
};

} // namespace luma::platform
