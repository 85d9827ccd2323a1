/*
 * Presents the view model's visible entries as a flat Qt list, one row per entry, reading
 * entries() afresh on every call instead of caching. The view model's before/after rebuild signals
 * become beginResetModel and endResetModel, so views drop every row and reread them after each
 * filter change.
 */
#include "add_node_list_model.h"

#include "add_node_widget_view_model.h"

#include <QColor>
#include <QFont>

namespace luma::widgets {

AddNodeListModel::AddNodeListModel(AddNodeWidgetViewModel& model, QObject* parent)
    : QAbstractListModel(parent), model_(model)
{
    // The view model must emit before_entries_changed before it touches its vector; otherwise a
    // view could read rows from a half-built list between the two signals.
    connect(&model, &AddNodeWidgetViewModel::before_entries_changed, this,
            &AddNodeListModel::beginResetModel);
    connect(&model, &AddNodeWidgetViewModel::entries_changed, this,
            &AddNodeListModel::endResetModel);
}

int AddNodeListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invisible root has children, and a valid parent is a row, which has none, so the
    // list stays flat.
    return parent.isValid() ? 0 : int(model_.entries().size());
}

QVariant AddNodeListModel::data(const QModelIndex& index, int role) const
{
    // Guards against a stale index, for example row 7 after a filter left 5 entries; every role
    // then answers an empty QVariant.
    if (!index.isValid() || size_t(index.row()) >= model_.entries().size())
        return {};
    const auto& entry = model_.entries()[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return entry.text;
    case Qt::DecorationRole:
        return entry.is_header ? QVariant() : QVariant(entry.icon);
    case Qt::FontRole:
        if (entry.is_header) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        return entry.is_header ? QVariant(QColor(0x55, 0x55, 0x55)) : QVariant();
    case Qt::ToolTipRole:
        // An empty description gives no tooltip at all rather than an empty one. AddNodeWidget
        // also reads this role to fill its description label.
        return entry.description.isEmpty() ? QVariant() : QVariant(entry.description);
    case id_role:
        return entry.id;
    default:
        return {};
    }
}

Qt::ItemFlags AddNodeListModel::flags(const QModelIndex& index) const
{
    // Headers get no flags, so they cannot be selected or activated; highlight_first relies on
    // this to skip them.
    if (!index.isValid() || size_t(index.row()) >= model_.entries().size()
        || model_.entries()[size_t(index.row())].is_header)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace luma::widgets
