/*
 * Exposes RackPanelViewModel's node tree as a one-column Qt tree. Each index's internal pointer is
 * the node's RackPanelNodeViewModel row, and index_of rebuilds an index from the node's place. The
 * view model's before_/after signal pairs are forwarded as begin/end calls in the same order. A
 * drag serialises each selected row as its parent id and row number, and a drop hands that list to
 * move_nodes.
 */
#include "rack_item_model.h"

#include "rack_panel_node_view_model.h"
#include "rack_panel_view_model.h"

#include "engine/node_definition.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

#include <algorithm>
#include <utility>

namespace luma::widgets {

RackItemModel::RackItemModel(RackPanelViewModel& model, QObject* parent)
    : QAbstractItemModel(parent), model_(model),
      generic_icon_(QStringLiteral(":/luma/icons/nodes/generic.png"))
{
    using M = RackPanelViewModel;
    connect(&model, &M::before_reset, this, [this] { beginResetModel(); });
    connect(&model, &M::reset, this, [this] { endResetModel(); });
    connect(&model, &M::before_node_child_added, this, [this](const QUuid& parent, int index) {
        beginInsertRows(index_of(parent), index, index);
    });
    connect(&model, &M::node_child_added, this, [this] { endInsertRows(); });
    connect(&model, &M::before_node_child_removed, this, [this](const QUuid& parent, int index) {
        beginRemoveRows(index_of(parent), index, index);
    });
    connect(&model, &M::node_child_removed, this, [this] { endRemoveRows(); });
    connect(&model, &M::before_node_child_moved, this,
            [this](const QUuid& src, int from, const QUuid& dest, int to) {
                // The view counts the destination before the row leaves its place.
                const int before = src == dest && to > from ? to + 1 : to;
                // beginMoveRows returns false for a move that leaves the row where it is, such as
                // row 2 to destination 2 or 3 in the same parent. moving_ records the result so
                // that endMoveRows is called only to match.
                moving_ = beginMoveRows(index_of(src), from, from, index_of(dest), before);
            });
    connect(&model, &M::node_child_moved, this, [this] {
        // A move onto its own place is announced by nobody.
        if (std::exchange(moving_, false))
            endMoveRows();
    });
    // Name and decoration changes both refresh the whole row, because dataChanged is sent with no
    // role list.
    connect(&model, &M::node_name_changed, this, &RackItemModel::node_changed);
    connect(&model, &M::node_decoration_changed, this, &RackItemModel::node_changed);
}

void RackItemModel::node_changed(const QUuid& node)
{
    const QModelIndex index = index_of(node);
    if (index.isValid())
        emit dataChanged(index, index);
}

QUuid RackItemModel::node_at(const QModelIndex& index) const
{
    // An invalid index has a null internal pointer, so it yields the null id that stands for the
    // root.
    const auto* row = static_cast<const RackPanelNodeViewModel*>(index.internalPointer());
    return index.isValid() && row ? row->id() : QUuid();
}

QModelIndex RackItemModel::index_of(const QUuid& node) const
{
    RackPanelNodeViewModel* row = model_.row(node);
    const auto [parent, index] = model_.place_of(node);
    // A node with no row or no place gives an invalid index, which callers read as the root.
    if (!row || index < 0)
        return {};
    return createIndex(index, 0, row);
}

QModelIndex RackItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QUuid parent_id = node_at(parent);
    // The parent's node id comes from its index, and each child is looked up by id through the
    // view model.
    if (row >= model_.child_count(parent_id))
        return {};
    RackPanelNodeViewModel* child = model_.row(model_.child_id(parent_id, row));
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex RackItemModel::parent(const QModelIndex& child) const
{
    const auto* row = static_cast<const RackPanelNodeViewModel*>(child.internalPointer());
    // A top-level row's parent_id maps to an invalid index, which is the root.
    return child.isValid() && row ? index_of(row->parent_id()) : QModelIndex();
}

int RackItemModel::rowCount(const QModelIndex& parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return model_.child_count(node_at(parent));
}

int RackItemModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant RackItemModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const QUuid node = node_at(index);
    switch (role) {
    case Qt::DisplayRole:
        return model_.node_text(node);
    case Qt::DecorationRole: {
        const auto definition = model_.node_definition(node);
        // Falls back to the generic icon when the kind is unknown or has no icon.
        return definition && !definition->icon.isNull() ? definition->icon : generic_icon_;
    }
    default:
        return {};
    }
}

Qt::ItemFlags RackItemModel::flags(const QModelIndex& index) const
{
    // The root accepts drops, so nodes can be dropped at top level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList RackItemModel::mimeTypes() const
{
    return {node_rows_mime};
}

QMimeData* RackItemModel::mimeData(const QModelIndexList& indexes) const
{
    // View order: a row comes after its parent and the rows above it.
    auto path = [this](QModelIndex index) {
        QList<int> rows;
        for (; index.isValid(); index = parent(index))
            rows.prepend(index.row());
        return rows;
    };
    QModelIndexList sorted = indexes;
    std::sort(sorted.begin(), sorted.end(),
              [&](const QModelIndex& a, const QModelIndex& b) { return path(a) < path(b); });
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Each record is the parent id, then a qint32 row, giving positions as they are before the
    // move.
    for (const QModelIndex& index : sorted)
        stream << node_at(parent(index)) << qint32(index.row());
    auto* data = new QMimeData;
    data->setData(node_rows_mime, bytes);
    return data;
}

bool RackItemModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                    const QModelIndex&) const
{
    return action == Qt::MoveAction && data && data->hasFormat(node_rows_mime);
}

bool RackItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                 int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QByteArray bytes = data->data(node_rows_mime);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    QList<std::pair<QUuid, int>> rows;
    // Reading stops at the first incomplete or bad record; the records before it are still moved.
    while (!stream.atEnd()) {
        QUuid node;
        qint32 index = 0;
        stream >> node >> index;
        if (stream.status() != QDataStream::Ok)
            break;
        rows.append({node, index});
    }
    const QUuid dest = node_at(parent);
    // A drop onto a node itself (row -1) appends after its last child.
    model_.move_nodes(rows, dest, row < 0 ? rowCount(parent) : row);
    return true;
}

} // namespace luma::widgets
