// NodeManager's state and its reload logic. Main thread; private to the engine.
#pragma once

#include "node_manager.h"

namespace luma::engine {

class NodeManager::Impl : public QObject {
    Q_OBJECT
public:
    Impl(model::Node& node, const NodeRegistry& registry);

    void reload();
    // The definition for the node's kind, migrating the node when only a migration knows it.
    std::shared_ptr<const NodeDefinition> resolve();
    void call_with_store(void (*callback)(void*, luma_store*), const QString& kind_id,
                         model::PropertyCollection& collection) const;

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

signals:
    void instance_name_changed();
    void decoration_changed();
    void triggered();
    void emitted();
};

} // namespace luma::engine
