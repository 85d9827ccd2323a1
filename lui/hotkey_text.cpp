/*
 * Builds the portable hotkey text that the hotkey field stores, reads it back in native key names,
 * and classifies key presses; QKeySequence does all naming.
 */
#include "hotkey_text.h"

#include <QKeySequence>

namespace luma::lui {

bool is_modifier_key(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt;
}

QString hotkey_text(Qt::KeyboardModifiers modifiers, int key)
{
    QString text;
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (modifiers & Qt::MetaModifier)
        text += QStringLiteral("Meta+");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    // A modifier key alone leaves only the prefix, e.g. Control pressed gives "Ctrl+".
    if (!is_modifier_key(key))
        text += QKeySequence(key).toString(QKeySequence::PortableText);
    return text;
}

QString shown_hotkey(const QString& stored)
{
    const QKeySequence sequence = QKeySequence::fromString(stored, QKeySequence::PortableText);
    // Only a text that round-trips through PortableText unchanged is translated; anything else is
    // shown as stored.
    if (sequence.isEmpty() || sequence.toString(QKeySequence::PortableText) != stored)
        return stored;
    return sequence.toString(QKeySequence::NativeText);
}

KeyMeaning key_meaning(Qt::KeyboardModifiers modifiers, int key)
{
    // The keypad flag is ignored, so keypad Delete clears like the main Delete; Backtab counts
    // with or without Shift.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Tab && held == Qt::NoModifier) || (key == Qt::Key_Backtab && (held & ~Qt::ShiftModifier) == 0))
        return KeyMeaning::move_focus;
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && held == Qt::NoModifier)
        return KeyMeaning::clear;
    return KeyMeaning::record;
}

} // namespace luma::lui
