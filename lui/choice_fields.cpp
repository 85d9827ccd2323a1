/*
 * Field widgets that show an integer property as one choice among options: a combo box, a column
 * of radio buttons and a list view. Select and list map positions to stored integers through
 * options_.values; radio buttons use their button id directly. A user action writes the chosen
 * integer. show_value moves the widget to the stored value without that move being written back,
 * through a signal blocker, the showing_ flag, or clicked signals that only user clicks emit.
 */
#include "choice_fields.h"

#include "plain_fields.h"
#include "widget_stats.h"

#include <QRadioButton>
#include <QSignalBlocker>

namespace luma::lui {

SelectField::SelectField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), combo_(new QComboBox)
{
    set_widget(combo_);
    watch_property(change_mode);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        // value() gives 0 for an index outside values, so a position without a matching value
        // writes 0.
        write(model::PropertyValue::integer(options_.values.value(index)));
    });
}

void SelectField::set_options(Options options)
{
    // The items are only rebuilt when the options differ. The blocker keeps clear and addItems
    // from emitting signals during the rebuild.
    if (differs(options_, options)) {
        options_ = std::move(options);
        const QSignalBlocker quiet(combo_);
        combo_->clear();
        combo_->addItems(options_.texts);
    }
    // show_value runs even when the options are unchanged, so the shown index follows the stored
    // value and the current values list.
    show_value();
}

void SelectField::show_value()
{
    // A stored value missing from values gives -1, which leaves the combo box with no current
    // item.
    const int index = int(options_.values.indexOf(stored_int(*property())));
    if (differs(combo_->currentIndex(), index)) {
        const QSignalBlocker quiet(combo_);
        combo_->setCurrentIndex(index);
    }
}

RadioGroupField::RadioGroupField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), column_(new QWidget),
      layout_(new QVBoxLayout(column_)), group_(new QButtonGroup(column_))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    set_widget(column_);
    watch_property(change_mode);
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int id) { write(model::PropertyValue::integer(id)); });
}

void RadioGroupField::set_options(const QStringList& texts)
{
    const QList<QAbstractButton*> buttons = group_->buttons();
    // Buttons beyond the new count are deleted; a deleted button leaves its group and layout.
    for (qsizetype i = texts.size(); i < buttons.size(); ++i) {
        ++widget_stats().written;
        delete buttons[i];
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Button ids equal positions, so the stored integer selects a button without any values
        // list.
        QAbstractButton* button = group_->button(int(i));
        if (!button) {
            ++widget_stats().created;
            button = new QRadioButton(texts[i]);
            layout_->addWidget(button);
            group_->addButton(button, int(i));
        } else if (differs(button->text(), texts[i])) {
            button->setText(texts[i]);
        }
    }
    show_value();
}

void RadioGroupField::show_value()
{
    // button() returns null for an id without a button, such as a stored 5 with three options.
    QAbstractButton* chosen = group_->button(stored_int(*property()));
    if (chosen && differs(chosen->isChecked(), true))
        chosen->setChecked(true);
    if (!chosen && group_->checkedButton()) {
        ++widget_stats().written;
        // An exclusive group will not uncheck its checked button. Exclusivity is therefore lifted
        // for the uncheck and then restored.
        group_->setExclusive(false);
        group_->checkedButton()->setChecked(false);
        group_->setExclusive(true);
    }
}

ListField::ListField(QString id, model::Property& property, const Editing& editing)
    : Field(std::move(id), &property, editing), view_(new QListView), model_(new QStringListModel(this))
{
    view_->setModel(model_);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    set_widget(view_);
    watch_property(change_mode);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // showing_ skips row changes made by set_options and show_value, so only user
                // moves write. An invalid current index writes nothing.
                if (!showing_ && current.isValid())
                    write(model::PropertyValue::integer(options_.values.value(current.row())));
            });
}

void ListField::set_options(Options options)
{
    if (differs(options_, options)) {
        options_ = std::move(options);
        showing_ = true;
        // setStringList resets the model, which can change the current row and emit
        // currentRowChanged. showing_ keeps that change from being written.
        model_->setStringList(options_.texts);
        showing_ = false;
    }
    show_value();
}

void ListField::show_value()
{
    // This is -1 when the stored value has no option. model_->index(-1) is invalid, and setting it
    // clears the current index.
    const int row = int(options_.values.indexOf(stored_int(*property())));
    if (differs(view_->currentIndex().row(), row)) {
        showing_ = true;
        view_->setCurrentIndex(model_->index(row));
        showing_ = false;
    }
}

} // namespace luma::lui
