/*
 * Sets up the spin-box fields and their key handling. SpinBoxField sizes the editor to its
 * content, tracks its focus and filters its shortcut check. IntField and FloatField show the
 * stored number and write each value the user sets. Each set_range applies the bounds before
 * showing the value, under a signal blocker.
 */
#include "spin_fields.h"

#include "plain_fields.h"
#include "widget_stats.h"

#include <QKeyEvent>
#include <QSignalBlocker>

#include <limits>

namespace luma::lui {

void SpinBoxField::watch_editor(QAbstractSpinBox* editor)
{
    // As wide as its numbers need, not the whole row: a page's text fields take that.
    editor->setSizePolicy(QSizePolicy::Fixed, editor->sizePolicy().verticalPolicy());
    set_widget(editor);
    watch_focus(editor);
}

bool SpinBoxField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Not overridden: the shortcut goes to the application's action.
            event->ignore();
            // Filtering the event keeps the spin box from accepting the override for its own undo,
            // and ignoring it lets the application's shortcut fire instead.
            return true;
        }
    }
    return Field::eventFilter(watched, event);
}

IntField::IntField(QString id, model::Property& property, const Editing& editing)
    : SpinBoxField(std::move(id), &property, editing), spin_(new QSpinBox)
{
    // Widest range until set_range arrives, so no stored value is clamped to the spin box's
    // default range in the meantime.
    spin_->setRange(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    watch_editor(spin_);
    watch_property(change_mode);
    connect(spin_, &QSpinBox::valueChanged, this,
            [this](int value) { write(model::PropertyValue::integer(value)); });
}

void IntField::set_range(int32_t minimum, int32_t maximum)
{
    // Blocked because clamping to a narrower range would emit valueChanged and write the clamped
    // number.
    const QSignalBlocker quiet(spin_);
    if (differs(spin_->minimum(), minimum) || differs(spin_->maximum(), maximum))
        spin_->setRange(minimum, maximum);
    show_value();
}

void IntField::show_value()
{
    if (differs(spin_->value(), stored_int(*property()))) {
        const QSignalBlocker quiet(spin_);
        spin_->setValue(stored_int(*property()));
    }
}

FloatField::FloatField(QString id, model::Property& property, const Editing& editing)
    : SpinBoxField(std::move(id), &property, editing), spin_(new QDoubleSpinBox)
{
    watch_editor(spin_);
    watch_property(change_mode);
    connect(spin_, &QDoubleSpinBox::valueChanged, this,
            [this](double value) { write(model::PropertyValue::floating(value)); });
}

void FloatField::set_range(double minimum, double maximum)
{
    const QSignalBlocker quiet(spin_);
    if (differs(spin_->minimum(), minimum) || differs(spin_->maximum(), maximum))
        spin_->setRange(minimum, maximum);
    show_value();
}

void FloatField::show_value()
{
    // The spin box rounds to its decimals; compare what it would show.
    const double value = stored_float(*property());
    // For example, with two decimals a stored 1.234 compares as 1.23, so a box already showing
    // 1.23 is left untouched.
    if (differs(spin_->value(), spin_->valueFromText(spin_->textFromValue(value)))) {
        const QSignalBlocker quiet(spin_);
        spin_->setValue(value);
    }
}

} // namespace luma::lui
