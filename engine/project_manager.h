// ProjectManager: gives an open project life: one RackManager per rack and one NodeManager
// per node of a rack tree, made in a fixed order when the project is opened and kept in step
// with the project's signals afterwards. Main thread. Owns the managers; the project, the
// registry and the command manager must outlive it.
// Signals: rack_added and node_added once the new manager exists (and is set up);
// rack_removed and node_removed just before the manager is deleted; node_saved_state_changed
// when a node's instance said that what it saves has changed (the project has unsaved
// changes that no command recorded).
#pragma once

#include "children_event_router.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace luma::model {
class Project;
}

namespace luma::engine {

class CommandManager;
class NodeManager;
class NodeRegistry;
class RackManager;

class ProjectManager : public QObject {
    Q_OBJECT
public:
    // Sets the whole project up: every node instance is made after those of its children,
    // each loading its state from its properties.
    ProjectManager(model::Project& project, const NodeRegistry& registry,
                   CommandManager& commands, QObject* parent = nullptr);
    ~ProjectManager() override;

    model::Project& project() const;
    CommandManager& commands() const;
    NodeManager* node_manager(const QUuid& id) const;
    RackManager* rack_manager(const QUuid& id) const;
    const NodeManagers& node_managers() const;

    class Impl;

signals:
    void rack_added(const QUuid& id);
    void rack_removed(const QUuid& id);
    void node_added(const QUuid& id);
    void node_removed(const QUuid& id);
    void node_saved_state_changed(const QUuid& id);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::engine
