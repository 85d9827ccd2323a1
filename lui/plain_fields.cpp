/*
 * Builds each simple field's widget and keeps it in step with its property. Each constructor makes
 * the widget, shows the stored value, watches the property and routes the user's edits to write,
 * while show_value repaints the widget from the property. Every update first checks differs, so an
 * unchanged value leaves the widget alone. Where a widget would emit its edit signal for a
 * programmatic change, the update runs under a QSignalBlocker so it is not written back as a new
 * command.
 */
#include "plain_fields.h"

#include "widget_stats.h"

#include <QFontDatabase>
#include <QSignalBlocker>

namespace luma::lui {

LabelField::LabelField(QString id, const Editing& editing)
    : Field(std::move(id), nullptr, editing), label_(new QLabel)
{
    // Explanations are sentences: they wrap to the page instead of widening it.
    label_->setWordWrap(true);
    set_widget(label_);
}

void LabelField::set_text(const char* text)
{
    const QString wanted = QString::fromUtf8(text);
    if (differs(label_->text(), wanted))
        label_->setText(wanted);
}

SpacerField::SpacerField(QString id, const Editing& editing)
    : Field(std::move(id), nullptr, editing)
{
    set_widget(new QWidget);
}

SeparatorField::SeparatorField(QString id, const Editing& editing)
    : Field(std::move(id), nullptr, editing)
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    set_widget(line);
}

ButtonField::ButtonField(QString id, const Editing& editing)
    : Field(std::move(id), nullptr, editing), button_(new QPushButton)
{
    set_widget(button_);
    // A normal click emits both pressed and clicked, so one click of the button asks twice, once
    // with each mode.
    connect(button_, &QPushButton::pressed, this, [this] { ask(Pressed); });
    connect(button_, &QPushButton::clicked, this, [this] { ask(Clicked); });
}

void ButtonField::set_text(const char* text)
{
    const QString wanted = QString::fromUtf8(text);
    if (differs(button_->text(), wanted))
        button_->setText(wanted);
}

CheckboxField::CheckboxField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), box_(new QCheckBox)
{
    set_widget(box_);
    show_value();
    watch_property(change_mode);
    connect(box_, &QCheckBox::toggled, this,
            [this](bool checked) { write(model::PropertyValue::boolean(checked)); });
}

void CheckboxField::set_label(const char* label)
{
    const QString wanted = QString::fromUtf8(label);
    if (differs(box_->text(), wanted))
        box_->setText(wanted);
}

void CheckboxField::show_value()
{
    const bool checked = stored_bool(*property());
    if (differs(box_->isChecked(), checked)) {
        // Blocked because setChecked would emit toggled, and the lambda in the constructor would
        // then record the shown value as a new edit.
        const QSignalBlocker quiet(box_);
        box_->setChecked(checked);
    }
}

TextField::TextField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), edit_(new QLineEdit)
{
    set_widget(edit_);
    show_value();
    watch_property(change_mode);
    // textEdited fires only for the user's typing, not for setText, so show_value can update this
    // editor without a blocker.
    connect(edit_, &QLineEdit::textEdited, this,
            [this](const QString& text) { write(model::PropertyValue::string(text.toUtf8())); });
}

void TextField::show_value()
{
    const QString wanted = QString::fromUtf8(stored_text(*property()));
    if (differs(edit_->text(), wanted))
        edit_->setText(wanted);
}

TextAreaField::TextAreaField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), edit_(new QPlainTextEdit)
{
    edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    set_widget(edit_);
    show_value();
    watch_property(change_mode);
    // textChanged also fires on setPlainText, which is why show_value blocks signals while it sets
    // the text.
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
        write(model::PropertyValue::string(edit_->toPlainText().toUtf8()));
    });
}

void TextAreaField::show_value()
{
    const QString wanted = QString::fromUtf8(stored_text(*property()));
    if (differs(edit_->toPlainText(), wanted)) {
        const QSignalBlocker quiet(edit_);
        edit_->setPlainText(wanted);
    }
}

SliderField::SliderField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), slider_(new QSlider(Qt::Horizontal))
{
    slider_->setTickPosition(QSlider::TicksBelow);
    set_widget(slider_);
    // Unlike the other fields, no show_value here: set_range shows the value once the bounds are
    // known, so it is not first clamped to the slider's default range.
    watch_property(change_mode);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { write(model::PropertyValue::integer(value)); });
    // A drag writes on every value step, and releasing the handle ends that run of edits.
    connect(slider_, &QSlider::sliderReleased, this, [this] { writer().end_merge(); });
}

void SliderField::set_range(int32_t minimum, int32_t maximum, int32_t step)
{
    // Blocked for the whole update: narrowing the range can clamp the value and emit valueChanged,
    // which would write the clamped number as an edit.
    const QSignalBlocker quiet(slider_);
    if (differs(slider_->minimum(), minimum) || differs(slider_->maximum(), maximum))
        slider_->setRange(minimum, maximum);
    if (differs(slider_->singleStep(), step))
        slider_->setSingleStep(step);
    // The page step is ten single steps, so a step of 5 makes Page Up and Page Down move by 50.
    if (differs(slider_->pageStep(), 10 * step))
        slider_->setPageStep(10 * step);
    show_value();
}

void SliderField::show_value()
{
    if (differs(slider_->value(), stored_int(*property()))) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(stored_int(*property()));
    }
}

} // namespace luma::lui
