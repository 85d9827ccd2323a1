/*
 * Implements ColorField: a line edit holding the stored colour as upper-case hex text, and a
 * button whose icon is a swatch of that colour and which opens a colour dialog. Two local helpers
 * convert between the model's floating-point red, green and blue and QColor. Typed text is written
 * on editingFinished only when QColor parses it, and the dialog's choice is written only when it
 * is accepted. show_value refreshes text and swatch from the stored colour, once at construction
 * and again on each property change through watch_property.
 */
#include "color_field.h"

#include "stored_value.h"
#include "texts.h"
#include "widget_stats.h"

#include <QColorDialog>
#include <QHBoxLayout>

namespace luma::lui {

namespace {

QColor to_qcolor(const model::Color& color)
{
    // Only three channels are passed, so fromRgbF leaves alpha at its default of fully opaque.
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue));
}

model::PropertyValue from_qcolor(const QColor& color)
{
    return model::PropertyValue::color({color.redF(), color.greenF(), color.blueF()});
}

} // namespace

ColorField::ColorField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), edit_(new QLineEdit), button_(new QPushButton)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    button_->setIconSize({16, 16});
    set_widget(row);
    show_value();
    watch_property(change_mode);
    connect(edit_, &QLineEdit::editingFinished, this, &ColorField::take_text);
    connect(button_, &QPushButton::clicked, this, &ColorField::choose);
}

void ColorField::take_text()
{
    const QColor typed = QColor::fromString(edit_->text().trimmed());
    if (typed.isValid())
        write(from_qcolor(typed));
    // Whatever was typed, the text shows what is stored.
    show_value();
    edit_->clearFocus();
}

void ColorField::choose()
{
    const QColor chosen = QColorDialog::getColor(to_qcolor(stored_color(*property())), button_,
                                                 tr_text("Color.Caption"));
    if (chosen.isValid())
        write(from_qcolor(chosen));
}

void ColorField::show_value()
{
    const QColor color = to_qcolor(stored_color(*property()));
    // HexRgb yields "#rrggbb", so a stored (1, 0, 0) shows as "#FF0000" after toUpper.
    const QString name = color.name(QColor::HexRgb).toUpper();
    if (differs(edit_->text(), name))
        edit_->setText(name);
    // shown_ remembers the name last painted, so the pixmap and icon are rebuilt only when the
    // colour really changes, not on every pass.
    if (differs(shown_, name)) {
        shown_ = name;
        QPixmap swatch(16, 16);
        swatch.fill(color);
        button_->setIcon(QIcon(swatch));
    }
}

} // namespace luma::lui
