// NodeManager's state and its reload logic. Main thread; private to the engine.
//
// Why not an object of its own: a project holds one manager per node, and an Impl that
// relayed its signals to the manager would double the objects and add four connections
// per node; it emits the manager's signals instead.
#pragma once

#include "node_manager.h"

namespace luma::engine {

class NodeManager::Impl {
public:
    Impl(NodeManager& owner, model::Node& node, const NodeRegistry& registry);

    void reload();
    // The definition for the node's kind, migrating the node when only a migration knows it.
    std::shared_ptr<const NodeDefinition> resolve();
    void call_with_store(void (*callback)(void*, luma_store*), const QString& kind_id,
                         model::PropertyCollection& collection) const;

    NodeManager& owner;
    model::Node& node;
    const NodeRegistry& registry;
    PropertySurface surface;
    // Declared before the instance, which refers to them.
    EventSink parent_sink;
    EventSink child_sink;
    std::unique_ptr<NodeInstance> instance;
    bool migrating = false;
    bool loaded = false;
    bool name_reported = false;
};

} // namespace luma::engine
