// NodeManager: keeps the instance of one model node in step with the node (one per node of
// the open project). Main thread. Owns the instance, the node's two sinks and its property
// page; the model node and the registry must outlive it.
// Signals: instance_name_changed when the shown name may have changed (after every reload
// and every name change); decoration_changed when one of the five decoration bits changed;
// triggered when a router handed the node an event; emitted when the node passed an event on
// (its parent sink received one); saved_state_changed when the instance said that what it
// saves has changed outside the node's properties.
#pragma once

#include "event_sink.h"
#include "node_instance.h"
#include "property_surface.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace luma::model {
class Node;
class PropertyCollection;
} // namespace luma::model

namespace luma::engine {

class NodeRegistry;

class NodeManager : public QObject {
    Q_OBJECT
public:
    // id: the node's id in its project (null where it has none).
    NodeManager(model::Node& node, const NodeRegistry& registry, QObject* parent = nullptr, const QUuid& id = {});
    ~NodeManager() override;

    // Makes the first instance. load_state is true while an opened project is set up (the
    // instance loads its state from the properties) and false for a node added to a running
    // project (it starts fresh).
    void setup(bool load_state);

    model::Node& node() const;
    // The current instance, or null when the node's kind cannot be resolved.
    NodeInstance* instance() const;
    EventSink& parent_sink() const;
    EventSink& child_sink() const;
    PropertySurface& surface() const;

    // The instance's state as the kind saves it, in a fresh collection; null when the node
    // has no alive instance or its kind does not save.
    std::unique_ptr<model::PropertyCollection> snapshot() const;

    // Called by whoever hears the project's kind_changed for this node: makes the instance
    // of the new kind.
    void kind_changed();
    // Called after saved_state_changed: the project manager's hook, which costs no
    // connection per node.
    void set_saved_state_hook(std::function<void()> hook);
    // Called by the router that hands this node an event.
    void report_triggered();

    class Impl;

signals:
    void instance_name_changed();
    void decoration_changed();
    void triggered();
    void emitted();
    void saved_state_changed();

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::engine
