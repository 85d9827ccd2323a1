// NodeManager's state and its reload logic. Main thread; private to the engine.
//
// Why not an object of its own: a project holds one manager per node, and an Impl that
// relayed its signals to the manager would double the objects and add four connections
// per node; it emits the manager's signals instead, and hears its instance by direct calls.
#pragma once

#include "node_manager.h"

namespace luma::engine {

class NodeManager::Impl : public InstanceOwner {
public:
    Impl(NodeManager& manager, model::Node& node, const NodeRegistry& registry, const QUuid& id);

    void reload();
    void kind_changed();
    // The definition for the node's kind, migrating the node when only a migration knows it.
    std::shared_ptr<const NodeDefinition> resolve();
    void call_with_store(void (*callback)(void*, luma_store*), const QString& kind_id,
                         model::PropertyCollection& collection) const;

    // What the instance reports.
    void instance_name_changed() override;
    void decoration_changed() override;
    void properties_need_update() override;
    void saved_state_changed() override;
    QUuid node_id() const override { return id; }

    NodeManager& manager;
    model::Node& node;
    const QUuid id;
    const NodeRegistry& registry;
    PropertySurface surface;
    // Declared before the instance, which refers to them.
    EventSink parent_sink;
    EventSink child_sink;
    std::unique_ptr<NodeInstance> instance;
    std::function<void()> saved_state_hook;
    bool migrating = false;
    bool loaded = false;
    bool name_reported = false;
};

} // namespace luma::engine
