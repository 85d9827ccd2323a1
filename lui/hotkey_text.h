// Hotkey texts: how a key press is stored and how a stored hotkey reads. Widget-free, so a
// node can describe its hotkey without a window. Main thread.
#pragma once

#include <QString>
#include <qnamespace.h>

namespace luma::lui {

// Whether key is Shift, Ctrl, Meta or Alt.
bool is_modifier_key(int key);
// The hotkey text of a key press: "Ctrl+", "Alt+", "Meta+", "Shift+" for the held
// modifiers in this order, then the key's portable name unless the key is a modifier.
QString hotkey_text(Qt::KeyboardModifiers modifiers, int key);
// A stored hotkey text as the user reads it, in the language's key names ("Strg+Umschalt+A");
// a text that is no whole key sequence ("Ctrl+" alone) stays as it is. Stored texts keep
// the portable form.
QString shown_hotkey(const QString& stored);

enum class KeyMeaning { record, move_focus, clear };
// What a key press in the field does.
KeyMeaning key_meaning(Qt::KeyboardModifiers modifiers, int key);

} // namespace luma::lui
