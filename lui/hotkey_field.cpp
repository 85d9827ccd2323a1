#include "hotkey_field.h"

#include "plain_fields.h"
#include "texts.h"
#include "widget_stats.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <utility>

namespace luma::lui {

HotkeyFieldLineEdit::HotkeyFieldLineEdit()
{
    setReadOnly(true);
    setPlaceholderText(tr_text("Hotkey.Placeholder"));
    setStyleSheet(QStringLiteral(":focus {border: 2px solid #C11; padding: -1px;}"));
}

void HotkeyFieldLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* first = menu->actions().value(0);
    auto* clear = new QAction(tr_text("Hotkey.Clear"), menu);
    connect(clear, &QAction::triggered, this, &HotkeyFieldLineEdit::cleared);
    menu->insertAction(first, clear);
    menu->insertSeparator(first);
    menu->popup(event->globalPos());
}

HotkeyField::HotkeyField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), edit_(new HotkeyFieldLineEdit)
{
    set_widget(edit_);
    show_value();
    watch_property(change_mode);
    watch_focus(edit_);
    connect(edit_, &HotkeyFieldLineEdit::cleared, this,
            [this] { write(model::PropertyValue::string({})); });
}

void HotkeyField::show_value()
{
    const QString wanted = shown_hotkey(QString::fromUtf8(stored_text(*property())));
    if (differs(edit_->text(), wanted))
        edit_->setText(wanted);
}

void HotkeyField::focus_changed(bool has_focus)
{
    pending_.clear();
    if (has_focus)
        select_all_later();
    else
        writer().end_merge();
}

void HotkeyField::select_all_later()
{
    QTimer::singleShot(0, edit_, &QLineEdit::selectAll);
}

bool HotkeyField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_)
        return Field::eventFilter(watched, event);
    // Taken before any menu shortcut or application action sees the key: the field records
    // it instead.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return Field::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease) {
        // A modifier let go with no other key since: the combination is that modifier.
        if (!pending_.isEmpty() && is_modifier_key(key->key()))
            record(std::exchange(pending_, {}));
        return Field::eventFilter(watched, event);
    }
    // A modifier going down waits for what comes with it: Shift then Tab moves the focus on.
    if (is_modifier_key(key->key())) {
        pending_ = hotkey_text(key->modifiers(), key->key());
        return true;
    }
    pending_.clear();
    switch (key_meaning(key->modifiers(), key->key())) {
    case KeyMeaning::move_focus:
        return Field::eventFilter(watched, event);
    case KeyMeaning::clear:
        record({});
        return true;
    case KeyMeaning::record:
        record(hotkey_text(key->modifiers(), key->key()));
        return true;
    }
    return true;
}

void HotkeyField::record(const QString& text)
{
    // Before the write: its immediate rebuild may take this field away.
    select_all_later();
    write(model::PropertyValue::string(text.toUtf8()));
}

} // namespace luma::lui
