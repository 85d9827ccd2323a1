// The spin-box fields (lui_int, lui_float). Main thread.
// Both track their editor's focus (editing, bits 32 and 64) and leave the standard Undo and
// Redo keys to the application, so Ctrl+Z undoes the page's last change rather than the
// editor's own typing.
#pragma once

#include "field.h"

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace luma::lui {

class SpinBoxField : public Field {
    Q_OBJECT
public:
    using Field::Field;

protected:
    void watch_editor(QAbstractSpinBox* editor);
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class IntField : public SpinBoxField {
    Q_OBJECT
public:
    IntField(QString id, model::Property& property, const Editing& editing);
    void set_range(int32_t minimum, int32_t maximum);

private:
    void show_value() override;
    QSpinBox* spin_;
};

class FloatField : public SpinBoxField {
    Q_OBJECT
public:
    FloatField(QString id, model::Property& property, const Editing& editing);
    void set_range(double minimum, double maximum);

private:
    void show_value() override;
    QDoubleSpinBox* spin_;
};

} // namespace luma::lui
