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
