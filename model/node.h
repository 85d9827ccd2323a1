// Node: one node of a rack tree: its kind id, its properties and its child ids. Main thread.
// Owns its PropertyCollection and Children. Signal: impl_id_changed, only on a real change.
#pragma once

#include "children.h"
#include "property_collection.h"

#include <QObject>
#include <QString>

namespace luma::model {

class Node : public QObject {
    Q_OBJECT
public:
    explicit Node(QString impl_id = {}, QObject* parent = nullptr)
        : QObject(parent), impl_id_(std::move(impl_id)) {}

    const QString& impl_id() const { return impl_id_; }
    void set_impl_id(const QString& impl_id);
    PropertyCollection& properties() { return properties_; }
    const PropertyCollection& properties() const { return properties_; }
    Children& children() { return children_; }
    const Children& children() const { return children_; }

signals:
    void impl_id_changed(const QString& impl_id);

private:
    QString impl_id_;
    PropertyCollection properties_;
    Children children_;
};

} // namespace luma::model
