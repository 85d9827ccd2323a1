// AddNodeListModel: the item model over an AddNodeWidgetViewModel's visible entries; it only
// turns the view model's before_/after pair into a model reset. Main thread. Borrows the view
// model, which must outlive it. Headers are shown in bold and cannot be selected.
#pragma once

#include <QAbstractListModel>

namespace luma::widgets {

class AddNodeWidgetViewModel;

class AddNodeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The kind's id of a row (empty for a header).
    static constexpr int id_role = Qt::UserRole;

    explicit AddNodeListModel(AddNodeWidgetViewModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    AddNodeWidgetViewModel& model_;
};

} // namespace luma::widgets
