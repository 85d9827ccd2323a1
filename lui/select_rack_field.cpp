/*
 * Shows a project's racks as a list model with a leading "none" row, and stores the chosen rack's
 * id. The model turns the project's notifier signals for listing, unlisting, reordering and
 * renaming racks into Qt row signals shifted by one row. The field binds a combo box to the model
 * and writes the id of the row the user activates. It re-selects the stored rack whenever rows are
 * inserted or removed.
 */
#include "select_rack_field.h"

#include "stored_value.h"
#include "texts.h"
#include "widget_stats.h"

#include <QSignalBlocker>

namespace luma::lui {

SelectRackModel::SelectRackModel(const model::Project* project, QObject* parent)
    : QAbstractListModel(parent), project_(project)
{
    if (!project_)
        return;
    // Profile positions p are rows p + 1.
    connect(project_, &model::Notifier::before_rack_listed, this,
            [this](const QUuid&, size_t index) { beginInsertRows({}, int(index + 1), int(index + 1)); });
    connect(project_, &model::Notifier::rack_listed, this, [this] { endInsertRows(); });
    connect(project_, &model::Notifier::before_rack_unlisted, this,
            [this](const QUuid&, size_t index) { beginRemoveRows({}, int(index + 1), int(index + 1)); });
    connect(project_, &model::Notifier::rack_unlisted, this, [this] { endRemoveRows(); });
    // For example, moving profile position 0 to 2 moves row 1 with destination 4, the row it lands
    // before, while moving 2 to 0 gives destination 1.
    connect(project_, &model::Notifier::before_rack_reordered, this, [this](size_t from, size_t to) {
        // QList::move semantics: the destination row lies after the moved one when moving down.
        beginMoveRows({}, int(from + 1), int(from + 1), {}, int(to > from ? to + 2 : to + 1));
    });
    connect(project_, &model::Notifier::rack_reordered, this, [this] { endMoveRows(); });
    connect(project_, &model::Notifier::rack_name_changed, this, [this](const QUuid& id) {
        const qsizetype index = project_->profile().index_of(id);
        // A renamed rack that is not in the profile has no row to repaint.
        if (index < 0)
            return;
        const QModelIndex row = this->index(int(index + 1));
        emit dataChanged(row, row, {Qt::DisplayRole});
        // The field uses this signal to ask for a rebuild only when the renamed rack is the one it
        // shows.
        emit rack_name_changed(size_t(index));
    });
}

int SelectRackModel::rowCount(const QModelIndex& parent) const
{
    // Three racks give four rows; a valid parent gets none, as a flat list has no children.
    return parent.isValid() ? 0 : 1 + (project_ ? int(project_->profile().size()) : 0);
}

QVariant SelectRackModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (index.row() == 0)
        return tr_text("RackSelect.None");
    const model::Rack* rack = project_ ? project_->rack(id_at(index.row())) : nullptr;
    return rack ? QVariant(rack->name()) : QVariant();
}

int SelectRackModel::row_of(const QUuid& id) const
{
    if (id.isNull() || !project_)
        return 0;
    // index_of gives -1 for a rack not in the profile, so it falls to row 0, "none".
    return int(project_->profile().index_of(id) + 1);
}

QUuid SelectRackModel::id_at(int row) const
{
    // Row 0, a model without a project and a row past the last rack all give the null id, the last
    // one through value's default.
    return row > 0 && project_ ? project_->profile().rack_ids().value(row - 1) : QUuid();
}

SelectRackField::SelectRackField(QString id, model::Property& property, const Editing& editing,
                                 const model::Project* project)
    : Field(std::move(id), &property, editing), combo_(new QComboBox), model_(new Model(project, this))
{
    combo_->setModel(model_);
    set_widget(combo_);
    show_value();
    watch_property(change_mode);
    // activated fires only for the user's choice, not for setCurrentIndex in show_value.
    connect(combo_, &QComboBox::activated, this, [this](int row) {
        write(model::PropertyValue::rack(model_->id_at(row)));
    });
    // The combo box keeps its row through insertions, but not through the removal of the
    // chosen rack, nor does it find a chosen rack that comes back.
    connect(model_, &Model::rowsRemoved, this, &SelectRackField::show_value);
    connect(model_, &Model::rowsInserted, this, &SelectRackField::show_value);
    connect(model_, &Model::rack_name_changed, this, [this](size_t index) {
        // The combo box's rows are profile positions plus one.
        if (combo_->currentIndex() == int(index + 1))
            ask(RackRenamed);
    });
}

void SelectRackField::show_value()
{
    const int row = model_->row_of(stored_rack(*property()));
    if (differs(combo_->currentIndex(), row)) {
        const QSignalBlocker quiet(combo_);
        combo_->setCurrentIndex(row);
    }
}

} // namespace luma::lui
