/*
 * Turns stored hotkey texts into Combinations of a keysym and a modifier mask, and tests such a
 * combination against a list of key codes that are down. The layout decides which codes type a
 * keysym and which modifier bits the codes down amount to.
 */
#include "key_table.h"

#include "platform/keyboard.h"

#include <algorithm>

namespace luma::nodes {

QKeySequence hotkey_sequence(const QByteArray& text)
{
    // PortableText reads the untranslated English modifier names, so stored texts do not depend on
    // the UI language.
    return QKeySequence::fromString(QString::fromUtf8(text), QKeySequence::PortableText);
}

std::optional<Combination> combination_of(const QKeySequence& sequence)
{
    if (sequence.isEmpty())
        return std::nullopt;
    // Only the first combination counts; any later one in a sequence is ignored.
    const QKeyCombination first = sequence[0];
    const int qt_key = int(first.key());
    if (qt_key == 0 || qt_key == Qt::Key_unknown)
        return std::nullopt;
    const auto key = platform::keysym_of_qt_key(qt_key);
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers qt_modifiers = first.keyboardModifiers();
    // Only Alt, Ctrl, Shift and Meta are mapped here; level3 never comes from a Qt sequence.
    uint32_t modifiers = 0;
    if (qt_modifiers & Qt::AltModifier)
        modifiers |= modifier::alt;
    if (qt_modifiers & Qt::ControlModifier)
        modifiers |= modifier::ctrl;
    if (qt_modifiers & Qt::ShiftModifier)
        modifiers |= modifier::shift;
    if (qt_modifiers & Qt::MetaModifier)
        modifiers |= modifier::meta;
    return Combination{*key, modifiers};
}

bool is_held(const platform::KeyboardLayout& layout, const std::vector<uint32_t>& down,
             const Combination& combination)
{
    if (combination.key != 0) {
        const auto types = [&](uint32_t code) { return layout.types(code, combination.key); };
        // Any code that the layout says types the keysym will do.
        if (std::none_of(down.begin(), down.end(), types))
            return false;
    }
    // Exact equality: Ctrl+K is not held while Ctrl+Shift+K is down.
    return layout.modifiers_of(down) == combination.modifiers;
}

bool is_held(platform::Keyboard& keyboard, const Combination& combination)
{
    return is_held(keyboard.layout(), keyboard.held(), combination);
}

bool is_pressed_by(const platform::KeyboardLayout& layout, const std::vector<uint32_t>& down,
                   uint32_t code, const Combination& combination)
{
    // A modifier-only combination (key 0) is never pressed by a key going down.
    return combination.key != 0 && layout.types(code, combination.key)
           && layout.modifiers_of(down) == combination.modifiers;
}

} // namespace luma::nodes
