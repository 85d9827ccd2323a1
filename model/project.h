// Project: the model of one open project: its profile (rack order), every rack and every
// node by id, and the notifier all of them report to. Main thread. Owns the profile, the
// racks and the nodes; the tree structure lives in the Children lists. Besides the
// notifier's signals: rack_added/rack_removed and node_added/node_removed after an entry
// enters or leaves the maps. The profile is never touched here. A rack or node reports to
// the project from add_ on and stops at take_, so a removed subtree kept for undo is silent.
#pragma once

#include "node.h"
#include "notifier.h"
#include "profile.h"
#include "rack.h"

#include <QHash>
#include <QUuid>

#include <memory>

namespace luma::model {

class Project : public Notifier {
    Q_OBJECT
public:
    explicit Project(QObject* parent = nullptr);
    ~Project() override;

    Profile& profile() { return profile_; }
    const Profile& profile() const { return profile_; }
    const QHash<QUuid, Rack*>& racks() const { return racks_; }
    const QHash<QUuid, Node*>& nodes() const { return nodes_; }
    Rack* rack(const QUuid& id) const { return racks_.value(id); }
    Node* node(const QUuid& id) const { return nodes_.value(id); }

    // Takes ownership. An id already present fails: the given object is deleted and the
    // existing one is left untouched.
    bool add_rack(const QUuid& id, std::unique_ptr<Rack> rack);
    bool add_node(const QUuid& id, std::unique_ptr<Node> node);
    // Hands ownership back; null for an unknown id.
    std::unique_ptr<Rack> take_rack(const QUuid& id);
    std::unique_ptr<Node> take_node(const QUuid& id);

signals:
    void rack_added(const QUuid& id);
    void rack_removed(const QUuid& id);
    void node_added(const QUuid& id);
    void node_removed(const QUuid& id);

private:
    Profile profile_;
    QHash<QUuid, Rack*> racks_;
    QHash<QUuid, Node*> nodes_;
};

} // namespace luma::model
