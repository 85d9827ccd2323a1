// Hotkey texts turned into the combinations the keyboard threads work with, and the test of
// whether a combination is held. Pure; any thread.
#pragma once

#include <QByteArray>
#include <QKeySequence>

#include <cstdint>
#include <optional>

namespace luma::platform {
class Keyboard;
}

namespace luma::nodes {

namespace modifier {
constexpr uint32_t alt = 1;
constexpr uint32_t ctrl = 2;
constexpr uint32_t shift = 4;
constexpr uint32_t meta = 8;
} // namespace modifier

// A virtual key (0: modifiers only) and a modifier mask.
struct Combination {
    uint32_t key = 0;
    uint32_t modifiers = 0;
    bool operator==(const Combination&) const = default;
};

// The virtual key of a Qt key; nothing for a key the table does not list.
std::optional<uint32_t> virtual_key(int qt_key);

// A hotkey text as stored ("Ctrl+Shift+K") read back as a key sequence.
QKeySequence hotkey_sequence(const QByteArray& text);

// The sequence's first combination; nothing when the sequence is empty, has no key, or its
// key is not in the table.
std::optional<Combination> combination_of(const QKeySequence& sequence);

// Whether the combination is held now: its key down, and each of Shift, Ctrl, Alt and Meta
// down exactly when the combination has it (so extra modifiers fail the test).
bool is_held(platform::Keyboard& keyboard, const Combination& combination);

} // namespace luma::nodes
