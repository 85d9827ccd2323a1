// Hotkey texts turned into the combinations the keyboard threads work with, and the tests of
// whether a combination is held or was just pressed. A combination names the key its user
// sees (a keysym); which key that is comes from the layout in use. Pure; any thread.
#pragma once

#include "platform/keyboard_layout.h"

#include <QByteArray>
#include <QKeySequence>

#include <cstdint>
#include <optional>
#include <vector>

namespace luma::platform {
class Keyboard;
}

namespace luma::nodes {

namespace modifier {
using namespace platform::modifier;
}

// A keysym (0: modifiers only) and a modifier mask.
struct Combination {
    uint32_t key = 0;
    uint32_t modifiers = 0;
    bool operator==(const Combination&) const = default;
};

// A hotkey text as stored ("Ctrl+Shift+K") read back as a key sequence.
QKeySequence hotkey_sequence(const QByteArray& text);

// The sequence's first combination; nothing when the sequence is empty, has no key, or its
// key is neither a character nor a named key of the table.
std::optional<Combination> combination_of(const QKeySequence& sequence);

// Whether the combination is held among the keys down: one of its keys down (when it has
// one), and each of Shift, Ctrl, Alt and Meta down exactly when the combination has it (so
// extra modifiers fail the test).
bool is_held(const platform::KeyboardLayout& layout, const std::vector<uint32_t>& down,
             const Combination& combination);
bool is_held(platform::Keyboard& keyboard, const Combination& combination);

// Whether code going down, with the other keys down, presses the combination.
bool is_pressed_by(const platform::KeyboardLayout& layout, const std::vector<uint32_t>& down,
                   uint32_t code, const Combination& combination);

} // namespace luma::nodes
