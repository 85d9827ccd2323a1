// RacksItemModel: the racks panel's list as an item model: one row per rack, its name
// (editable in place; struck out while the rack is disabled), dragged as
// "application/x-luma-model-rows". Main thread. Borrows its view model. Rows change only in
// step with the view model's before_/after signal pairs.
#pragma once

#include <QAbstractListModel>

namespace luma::widgets {

class RacksPanelViewModel;

inline constexpr char rack_rows_mime[] = "application/x-luma-model-rows";

class RacksItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RacksItemModel(RacksPanelViewModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    // Whether the view was told of the move under way.
    bool moving_ = false;
    RacksPanelViewModel& model_;
};

} // namespace luma::widgets
