// Containers: fields that hold other fields' rows. Main thread. A container owns its layout
// and its own widget, never its children's widgets: the children's fields own those.
//
// Why rows are matched by id and widget: a pass lays out what was declared by applying the
// difference to the previous rows, so a surviving child keeps its widget (and with it focus,
// selection and cursor), and an unchanged page touches no widget at all.
#pragma once

#include "field.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>

namespace luma::lui {

class Container : public Field {
    Q_OBJECT
public:
    using Field::Field;
    // Gives back the children's widgets, which outlive a container that is gone.
    ~Container() override;

    // Declares child in this pass, after the children declared before it.
    void add_child(Field* child) { children_ << child; }
    // Makes the rows follow this pass's children, in declaration order.
    void lay_out();

protected:
    struct Row {
        QString id;
        QPointer<QWidget> label;
        QPointer<QWidget> widget;
        bool labelled = false;
    };

    virtual void insert_row(qsizetype position, QWidget* label, QWidget* widget) = 0;
    virtual void take_row(qsizetype position) = 0;
    const QList<Row>& rows() const { return rows_; }

private:
    bool shows(qsizetype position, const Field* child) const;
    void move_or_insert(qsizetype position, Field* child);

    QList<Row> rows_;
    QList<Field*> children_;
};

// Rows of a form layout: a labelled row, or a widget spanning the row.
class FormContainer : public Container {
    Q_OBJECT
public:
    using Container::Container;

protected:
    void set_form(QFormLayout* form) { form_ = form; }
    void insert_row(qsizetype position, QWidget* label, QWidget* widget) override;
    void take_row(qsizetype position) override;

private:
    QFormLayout* form_ = nullptr;
};

// The page itself: fills the page widget's form layout.
class RootContainer : public FormContainer {
    Q_OBJECT
public:
    RootContainer(QFormLayout* form, const Editing& editing);
};

// A titled group box with a form of its own (lui_start_group).
class GroupContainer : public FormContainer {
    Q_OBJECT
public:
    GroupContainer(QString id, const Editing& editing);
    void set_title(const char* title);

private:
    QGroupBox* box_;
};

// A row of widgets side by side (lui_start_columns); its own row carries the label.
class ColumnContainer : public Container {
    Q_OBJECT
public:
    ColumnContainer(QString id, const Editing& editing);

protected:
    void insert_row(qsizetype position, QWidget* label, QWidget* widget) override;
    void take_row(qsizetype position) override;

private:
    QHBoxLayout* box_;
};

} // namespace luma::lui
