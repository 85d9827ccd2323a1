/*
 * Implements Field's shared behaviour: ownership of the row's widget and label, pass arming, and
 * the ways a field asks for a rebuild. ask is the single gate for invalidated: it stays silent
 * until end_pass arms the field, and whenever the asked bit is off in flags_. Property changes
 * reach show_value and then ask through a notifier connection filtered by owner id and key. Focus
 * changes of one watched editor reach focus_changed and then ask through an event filter.
 */
#include "field.h"

#include "widget_stats.h"

#include "model/property_collection.h"

#include <QEvent>

namespace luma::lui {

Field::Field(QString id, model::Property* property, const Editing& editing)
    : id_(std::move(id)), property_(property), writer_(editing, id_)
{
}

Field::~Field()
{
    delete label_;
    // While a widget signal is still being delivered, deleting the widget would pull it out from
    // under its own emit, so it is hidden now and deleted from the event loop instead.
    if (in_signal_ && widget_) {
        widget_->hide();
        widget_->deleteLater();
    } else {
        delete widget_;
    }
}

void Field::set_widget(QWidget* widget)
{
    ++widget_stats().created;
    widget->setObjectName(id_); // names the row for style sheets and tests
    widget_ = widget;
}

void Field::set_label(const char* label)
{
    if (!label) {
        delete label_;
        return;
    }
    const QString text = QString::fromUtf8(label);
    if (!label_) {
        ++widget_stats().created;
        label_ = new QLabel(text);
    } else if (differs(label_->text(), text)) {
        label_->setText(text);
    }
}

void Field::set_enabled(bool enabled)
{
    if (widget_ && differs(widget_->isEnabled(), enabled))
        widget_->setEnabled(enabled);
}

void Field::set_tooltip(const QString& text)
{
    for (QWidget* shown : {static_cast<QWidget*>(widget_), static_cast<QWidget*>(label_.data())}) {
        if (shown && differs(shown->toolTip(), text))
            shown->setToolTip(text);
    }
}

void Field::begin_pass()
{
    armed_ = false;
    flags_ = default_flags;
}

void Field::end_pass()
{
    did_invalidate_ = false;
    armed_ = true;
}

void Field::ask(uint32_t flag, InvalidateMode mode)
{
    if (!armed_ || !(flags_ & flag))
        return;
    did_invalidate_ = true;
    emit invalidated(mode);
}

void Field::write_from_signal(model::PropertyValue value)
{
    const QPointer<Field> alive(this);
    in_signal_ = true;
    write(std::move(value));
    // The write may run an immediate rebuild that deletes this field; QPointer detects that case,
    // and the flag is reset only on a field that is still alive.
    if (alive)
        in_signal_ = false;
}

void Field::watch_property(InvalidateMode mode)
{
    const model::PropertyCollection* collection = property_->collection();
    const model::Address* address = collection ? collection->address() : nullptr;
    if (!address || !address->notifier)
        return;
    connect(address->notifier, &model::Notifier::property_changed, this,
            [this, mode, owner = address->id, key = collection->key_of(*property_)](
                    const QUuid& changed_owner, const QString& changed_key) {
                // Every property change of the notifier arrives here, so the captured owner and
                // key filter out changes to other properties.
                if (changed_owner != owner || changed_key != key)
                    return;
                show_value();
                ask(ValueChanged, mode);
            });
}

void Field::watch_focus(QWidget* editor)
{
    focus_editor_ = editor;
    editor->installEventFilter(this);
}

bool Field::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == focus_editor_ && (event->type() == QEvent::FocusIn
                                     || event->type() == QEvent::FocusOut)) {
        const bool gained = event->type() == QEvent::FocusIn;
        editing_ = gained;
        focus_changed(gained);
        ask(gained ? FocusGained : FocusLost);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace luma::lui
