// HotkeyField (lui_hotkey): a read-only line edit in which a key press records the whole
// combination as hotkey text ("Ctrl+Shift+F5"). Main thread. A change of its text asks for
// an immediate rebuild.
#pragma once

#include "field.h"

#include <QLineEdit>

namespace luma::lui {

// The hotkey text of a key press: "Ctrl+", "Alt+", "Meta+", "Shift+" for the held
// modifiers in this order, then the key's portable name unless the key is a modifier.
QString hotkey_text(Qt::KeyboardModifiers modifiers, int key);
// A stored hotkey text as the user reads it, in the language's key names ("Strg+Umschalt+A");
// a text that is no whole key sequence ("Ctrl+" alone) stays as it is. Stored texts keep
// the portable form.
QString shown_hotkey(const QString& stored);

// Signal: cleared when the user chose "Clear" from the context menu.
class HotkeyFieldLineEdit : public QLineEdit {
    Q_OBJECT
public:
    HotkeyFieldLineEdit();

signals:
    void cleared();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class HotkeyField : public Field {
    Q_OBJECT
public:
    static constexpr InvalidateMode change_mode = InvalidateMode::Immediate;

    HotkeyField(QString id, model::Property& property, const Editing& editing);

private:
    void show_value() override;
    void focus_changed(bool has_focus) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void select_all_later();

    HotkeyFieldLineEdit* edit_;
};

} // namespace luma::lui
