// RackItemModel: the rack panel's node tree as an item model (column 0): each node's
// instance name (or that its plugin is missing) and its kind's icon; nodes are dragged as
// "application/x-luma-node-list" and only moved. Main thread. Borrows its view model. Rows
// change only in step with the view model's before_/after signal pairs.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QUuid>

namespace luma::widgets {

class RackPanelViewModel;

inline constexpr char node_rows_mime[] = "application/x-luma-node-list";

class RackItemModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit RackItemModel(RackPanelViewModel& model, QObject* parent = nullptr);

    // The node of a row; null for the root.
    QUuid node_at(const QModelIndex& index) const;
    QModelIndex index_of(const QUuid& node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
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
    void node_changed(const QUuid& node);

    RackPanelViewModel& model_;
    QIcon generic_icon_;
};

} // namespace luma::widgets
