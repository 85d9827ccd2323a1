#include "hotkey_field.h"

#include "plain_fields.h"
#include "texts.h"
#include "widget_stats.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace luma::lui {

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
    const bool modifier_key = key == Qt::Key_Shift || key == Qt::Key_Control
        || key == Qt::Key_Meta || key == Qt::Key_Alt;
    if (!modifier_key)
        text += QKeySequence(key).toString(QKeySequence::PortableText);
    return text;
}

QString shown_hotkey(const QString& stored)
{
    const QKeySequence sequence = QKeySequence::fromString(stored, QKeySequence::PortableText);
    if (sequence.isEmpty() || sequence.toString(QKeySequence::PortableText) != stored)
        return stored;
    return sequence.toString(QKeySequence::NativeText);
}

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
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Before the write: its immediate rebuild may take this field away.
        select_all_later();
        write(model::PropertyValue::string(hotkey_text(key->modifiers(), key->key()).toUtf8()));
        return true;
    }
    return Field::eventFilter(watched, event);
}

} // namespace luma::lui
