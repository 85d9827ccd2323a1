// Rack: a named tree of nodes, enabled or not. Main thread. A plain object that owns its
// top-level Children. While it belongs to a project it reports to the project's notifier
// under its id: rack_name_changed and rack_is_enabled_changed, each only when the setter
// changes the value, and its top-level list's changes.
#pragma once

#include "children.h"

#include <QString>

namespace luma::model {

class Rack {
public:
    Rack() : children_(&address_) {}
    Rack(const Rack&) = delete;
    Rack& operator=(const Rack&) = delete;

    const QString& name() const { return name_; }
    void set_name(const QString& name);
    bool is_enabled() const { return is_enabled_; }
    void set_is_enabled(bool is_enabled);
    Children& children() { return children_; }
    const Children& children() const { return children_; }

    // Its project's notifier and its id there; empty outside a project.
    const Address& address() const { return address_; }
    // Called by the project.
    void set_address(const Address& address) { address_ = address; }

private:
    Address address_;
    QString name_;
    bool is_enabled_ = true;
    Children children_;
};

} // namespace luma::model
