// The fields that choose one of a list of options: drop-down (lui_select), radio buttons
// (lui_radio_group) and list (lui_list). Main thread. Options are applied on every pass;
// the widgets are rewritten only when the options differ from what they show.
#pragma once

#include "field.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

namespace luma::lui {

struct Options {
    QStringList texts;
    QList<int32_t> values; // one per text

    // count texts of options with values (null: 0, 1, 2, …); null texts read as "".
    static Options from(const char* const* options, const int32_t* values, int64_t count);
    bool operator==(const Options&) const = default;
};

// What a drop-down stores when no option has the stored value: the option valued -1, else
// the first; with no options at all, -1 (and nothing is shown). Each pass applies it, with or
// without widgets, so the builder always reads a value one of the options has.
void apply_select_fallback(model::Property& property, const QList<int32_t>& values);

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
