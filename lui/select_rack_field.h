// SelectRackField (lui_select_rack): a drop-down of the project's racks, storing the chosen
// rack's id (row 0, "none", stores the null id). Main thread. The project, when given, must
// outlive the field; without one (a preferences page) only "none" is offered.
#pragma once

#include "field.h"

#include "model/project.h"

#include <QAbstractListModel>
#include <QComboBox>

namespace luma::lui {

// Row 0 is "none"; row r shows the name of the r-th rack in profile order.
// Signal: rack_name_changed(index) when the rack at profile position index is renamed.
class SelectRackModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit SelectRackModel(const model::Project* project, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The row showing the rack with id (0 for the null id or a rack not in the profile).
    int row_of(const QUuid& id) const;
    QUuid id_at(int row) const;

signals:
    void rack_name_changed(size_t index);

private:
    const model::Project* project_;
};

class SelectRackField : public Field {
    Q_OBJECT
public:
    // Qt's meta-object compiler does not take nested classes; the model is named here.
    using Model = SelectRackModel;

    SelectRackField(QString id, model::Property& property, const Editing& editing,
                    const model::Project* project);

private:
    void show_value() override;
    QComboBox* combo_;
    Model* model_; // a child of the field, so it outlives the combo box

};

} // namespace luma::lui
