// ProjectManager's state and set-up. Main thread; private to the engine.
#pragma once

#include "project_manager.h"

#include <QHash>

#include <vector>

namespace luma::engine {

class ProjectManager::Impl : public QObject {
    Q_OBJECT
public:
    Impl(model::Project& project, const NodeRegistry& registry, CommandManager& commands);
    ~Impl() override;

    void make_node_manager(const QUuid& id);
    void make_rack_manager(const QUuid& id);
    // The nodes of a rack, children before their parent, each once.
    std::vector<QUuid> post_order(const QUuid& rack_id) const;

    model::Project& project;
    const NodeRegistry& registry;
    CommandManager& commands;
    QHash<QUuid, RackManager*> racks;
    NodeManagers nodes;

signals:
    void rack_added(const QUuid& id);
    void rack_removed(const QUuid& id);
    void node_added(const QUuid& id);
    void node_removed(const QUuid& id);
    void node_saved_state_changed(const QUuid& id);
};

} // namespace luma::engine
