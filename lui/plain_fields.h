// The fields without behaviour of their own: labels, spacers, separators, buttons, check
// boxes, texts and sliders. Main thread. Each owns its widget through Field.
#pragma once

#include "field.h"
#include "stored_value.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

namespace luma::lui {

class LabelField : public Field {
    Q_OBJECT
public:
    LabelField(QString id, const Editing& editing);
    void set_text(const char* text);

private:
    QLabel* label_;
};

class SpacerField : public Field {
    Q_OBJECT
public:
    SpacerField(QString id, const Editing& editing);
};

class SeparatorField : public Field {
    Q_OBJECT
public:
    SeparatorField(QString id, const Editing& editing);
};

// Stores nothing: a press or click only asks for a rebuild (bits 2 and 4).
class ButtonField : public Field {
    Q_OBJECT
public:
    ButtonField(QString id, const Editing& editing);
    void set_text(const char* text);

private:
    QPushButton* button_;
};

// The check box carries the call's label as its own text; its row has no label.
class CheckboxField : public Field {
    Q_OBJECT
public:
    CheckboxField(QString id, model::Property& property, const Editing& editing);
    void set_label(const char* label) override;

private:
    void show_value() override;
    QCheckBox* box_;
};

class TextField : public Field {
    Q_OBJECT
public:
    TextField(QString id, model::Property& property, const Editing& editing);

private:
    void show_value() override;
    QLineEdit* edit_;
};

class TextAreaField : public Field {
    Q_OBJECT
public:
    TextAreaField(QString id, model::Property& property, const Editing& editing);

private:
    void show_value() override;
    QPlainTextEdit* edit_;
};

class SliderField : public Field {
    Q_OBJECT
public:
    SliderField(QString id, model::Property& property, const Editing& editing);
    void set_range(int32_t minimum, int32_t maximum, int32_t step);

private:
    void show_value() override;
    QSlider* slider_;
};

} // namespace luma::lui
