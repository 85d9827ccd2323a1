// HotkeyField (lui_hotkey): a read-only line edit in which a key press records the whole
// combination as hotkey text ("Ctrl+Shift+F5"). While it has the focus it takes every key
// before the menus' and the application's shortcuts do, so F1 or Ctrl+S can be recorded.
// For keyboard users plain Tab and Shift+Tab still move the focus on, and Backspace or Delete
// alone clear the combination; a modifier alone is recorded when it is let go with no other
// key pressed since. Main thread. A change of its text asks for an immediate
// rebuild.
#pragma once

#include "field.h"
#include "hotkey_text.h"

#include <QLineEdit>

namespace luma::lui {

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
    static constexpr InvalidateMode change_mode = lui::change_mode(FieldKind::Hotkey);

    HotkeyField(QString id, model::Property& property, const Editing& editing);

private:
    void show_value() override;
    void focus_changed(bool has_focus) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void select_all_later();
    void record(const QString& text);

    HotkeyFieldLineEdit* edit_;
    // The text of the modifiers held, while no other key came with them.
    QString pending_;
};

} // namespace luma::lui
