/*
 * Adapts RacksPanelViewModel to a flat Qt list model. Each row reads its name and enabled state
 * from the view model by index. Renames and drag-drop moves are sent back to the view model as
 * calls; rows are never changed here directly. Views learn of row changes only through the view
 * model's paired signals, which the constructor turns into the matching begin/end calls, so each
 * before_ signal must come before its after signal. A drag carries the source rows as qint32
 * values under rack_rows_mime, and a drop decodes them and passes them to move_racks.
 */
#include "racks_item_model.h"

#include "racks_panel_view_model.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QMimeData>

#include <utility>

namespace luma::widgets {

RacksItemModel::RacksItemModel(RacksPanelViewModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model)
{
    using M = RacksPanelViewModel;
    connect(&model, &M::before_racks_unloaded, this, [this] { beginResetModel(); });
    connect(&model, &M::racks_unloaded, this, [this] { endResetModel(); });
    connect(&model, &M::before_racks_loaded, this, [this] { beginResetModel(); });
    connect(&model, &M::racks_loaded, this, [this] { endResetModel(); });
    connect(&model, &M::before_rack_added, this, [this](int index) { beginInsertRows({}, index, index); });
    connect(&model, &M::rack_added, this, [this] { endInsertRows(); });
    connect(&model, &M::before_rack_removed, this, [this](int index) { beginRemoveRows({}, index, index); });
    connect(&model, &M::rack_removed, this, [this] { endRemoveRows(); });
    // beginMoveRows wants the destination counted before the row is removed, so a downward move
    // adds one: from 1 to 3 gives the view 4, while from 3 to 1 gives 1. It returns false for a
    // move it rejects, and then endMoveRows must not be called; moving_ carries that answer to
    // rack_moved.
    connect(&model, &M::before_rack_moved, this, [this](int from, int to) {
        // The view counts the destination before the row leaves its place.
        moving_ = beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    });
    connect(&model, &M::rack_moved, this, [this] {
        // A move onto its own place is announced by nobody.
        if (std::exchange(moving_, false))
            endMoveRows();
    });
    // Name and enabled changes both refresh the single row, and the view re-reads its display text
    // and FontRole from it.
    auto changed = [this](int index) { emit dataChanged(this->index(index), this->index(index)); };
    connect(&model, &M::rack_name_changed, this, changed);
    connect(&model, &M::rack_is_enabled_changed, this, changed);
}

int RacksItemModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children, which keeps the list flat.
    return parent.isValid() ? 0 : model_.rack_count();
}

QVariant RacksItemModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes from other models and rows outside rowCount.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // EditRole also returns the name, so the inline editor opens on the current text.
        return model_.rack_name(index.row());
    case Qt::FontRole: {
        // A disabled rack is shown struck out, so that it stands apart in the list.
        if (model_.rack_is_enabled(index.row()))
            return {};
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    default:
        return {};
    }
}

bool RacksItemModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // A name that is empty after trimming is refused and the old name stays. On success nothing is
    // emitted here; the row refreshes when the view model reports rack_name_changed.
    const QString name = value.toString().trimmed();
    if (name.isEmpty())
        return false;
    model_.rename_rack(index.row(), name);
    return true;
}

Qt::ItemFlags RacksItemModel::flags(const QModelIndex& index) const
{
    // Only the root accepts drops, so a row can never be dropped onto another row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList RacksItemModel::mimeTypes() const
{
    return {rack_rows_mime};
}

// Each row is written once, in the order the indexes arrive: indexes for rows 3, 1, 3 give 3 then
// 1. The caller takes ownership of the returned QMimeData.
QMimeData* RacksItemModel::mimeData(const QModelIndexList& indexes) const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (index.isValid() && !rows.contains(index.row())) {
            rows << index.row();
            stream << qint32(index.row());
        }
    }
    auto* data = new QMimeData;
    data->setData(rack_rows_mime, bytes);
    return data;
}

// A row of -1 means the drop landed on the empty area below the rows.
bool RacksItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                     int, const QModelIndex& parent) const
{
    // Only between rows: a rack cannot hold racks.
    return action == Qt::MoveAction && data && data->hasFormat(rack_rows_mime)
           && !parent.isValid() && row >= -1;
}

bool RacksItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                  int column, const QModelIndex& parent)
{
    // The drop is checked again because dropMimeData can be reached without canDropMimeData.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QByteArray bytes = data->data(rack_rows_mime);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QList<int> rows;
    // Reading stops at the first incomplete value, so a truncated payload moves only the rows read
    // before it. A drop row of -1 becomes rowCount(), which appends the racks at the end.
    while (!stream.atEnd()) {
        qint32 value = 0;
        stream >> value;
        if (stream.status() != QDataStream::Ok)
            break;
        rows << value;
    }
    // Success; the view cannot remove the dragged rows itself (there is no removeRows).
    model_.move_racks(rows, row < 0 ? rowCount() : row);
    return true;
}

} // namespace luma::widgets
