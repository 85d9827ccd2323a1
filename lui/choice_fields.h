// The fields that choose one of a list of options: drop-down (lui_select), radio buttons
// (lui_radio_group) and list (lui_list). Main thread. Options are applied on every pass;
// the widgets are rewritten only when the options differ from what they show.
#pragma once

#include "field.h"
#include "options.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace luma::lui {

// Shows the option whose value is stored (after the pass applied the fallback).
class SelectField : public Field {
    Q_OBJECT
public:
    SelectField(QString id, model::Property& property, const Editing& editing);
    void set_options(Options options);

private:
    void show_value() override;
    QComboBox* combo_;
    Options options_;
};

class RadioGroupField : public Field {
    Q_OBJECT
public:
    RadioGroupField(QString id, model::Property& property, const Editing& editing);
    void set_options(const QStringList& texts);

private:
    void show_value() override;
    QWidget* column_;
    QVBoxLayout* layout_;
    QButtonGroup* group_;
};

class ListField : public Field {
    Q_OBJECT
public:
    ListField(QString id, model::Property& property, const Editing& editing);
    void set_options(Options options);

private:
    void show_value() override;
    QListView* view_;
    QStringListModel* model_; // a child of the field, so it outlives the view
    Options options_;
    bool showing_ = false;
};

} // namespace luma::lui
