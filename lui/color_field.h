// ColorField (lui_color): the colour as upper-case "#RRGGBB" text and a button with a
// 16×16 swatch that opens a colour dialog. Main thread. Typed text is taken when editing
// ends and only when it names a colour; the text then shows the stored colour again.
#pragma once

#include "field.h"

#include "model/property_value.h"

#include <QLineEdit>
#include <QPushButton>

namespace luma::lui {

class ColorField : public Field {
    Q_OBJECT
public:
    ColorField(QString id, model::Property& property, const Editing& editing);

private:
    void show_value() override;
    void take_text();
    void choose();

    QLineEdit* edit_;
    QPushButton* button_;
    QString shown_; // the colour the swatch shows
};

} // namespace luma::lui
