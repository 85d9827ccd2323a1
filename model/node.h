// Node: one node of a rack tree: its kind id (interned), its properties and its child ids.
// Main thread.
// A plain object that owns its PropertyCollection and Children. While it belongs to a
// project (between Project::add_node and take_node) it and its lists report to the project's
// notifier under its id; set_impl_id reports kind_changed, only on a real change.
#pragma once

#include "children.h"
#include "property_collection.h"

#include <QString>

namespace luma::model {

class Node {
public:
    explicit Node(const QString& impl_id = {});
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const QString& impl_id() const { return impl_id_; }
    void set_impl_id(const QString& impl_id);
    PropertyCollection& properties() { return properties_; }
    const PropertyCollection& properties() const { return properties_; }
    Children& children() { return children_; }
    const Children& children() const { return children_; }

    // Its project's notifier and its id there; empty outside a project.
    const Address& address() const { return address_; }
    // Called by the project.
    void set_address(const Address& address) { address_ = address; }

private:
    Address address_;
    QString impl_id_;
    PropertyCollection properties_;
    Children children_;
};

} // namespace luma::model
