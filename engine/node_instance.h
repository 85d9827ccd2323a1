// NodeInstance: the host side of one instance of a node kind (the object behind luma_node).
// Main thread. Owned by its NodeManager; the sinks it points to are the manager's.
// Signals: instance_name_changed after a name refresh found a new name; decoration_changed
// after a decoration refresh found one of the five kept bits changed; properties_need_update
// when the kind asks for its page to be rebuilt. Its owner hears each first, by a direct call,
// and hears alone when the kind says that what it saves has changed.
#pragma once

#include "event_sink.h"
#include "node_definition.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace luma::engine {

// What an instance reports to the manager that owns it. Called directly rather than through
// connections: a project holds an instance per node, and three connections per instance
// cost more than the instance itself.
class InstanceOwner {
public:
    virtual void instance_name_changed() = 0;
    virtual void decoration_changed() = 0;
    virtual void properties_need_update() = 0;
    virtual void saved_state_changed() = 0;
    // The node's id in its project; null where it has none.
    virtual QUuid node_id() const { return {}; }

protected:
    ~InstanceOwner() = default;
};

class NodeInstance : public QObject {
    Q_OBJECT
public:
    // Decoration bits 0, 1, 2, 3 and 5; the others are not kept.
    static constexpr uint32_t decoration_mask = 0b10'1111;

    // owner: told of every change before the signals go out; may be null.
    NodeInstance(std::shared_ptr<const NodeDefinition> definition, EventSink& parent_sink,
                 EventSink& child_sink, InstanceOwner* owner = nullptr, QObject* parent = nullptr);
    // Calls the kind's destroy when the instance is alive.
    ~NodeInstance() override;

    const NodeDefinition& definition() const { return *definition_; }
    bool alive() const { return alive_; }
    void* instance() const { return instance_; }
    const QString& instance_name() const { return instance_name_; }
    uint32_t decoration() const { return decoration_; }
    EventSink& parent_sink() const { return parent_sink_; }
    EventSink& child_sink() const { return child_sink_; }
    // The id of the node this is an instance of; null where it has none.
    QUuid node_id() const { return owner_ ? owner_->node_id() : QUuid(); }

    // Makes the kind's instance (create, or none when the kind has no create).
    void create();
    void refresh_name();
    void refresh_decoration();
    void request_properties_update();
    void report_saved_state_changed();

signals:
    void instance_name_changed(const QString& instance_name);
    void decoration_changed();
    void properties_need_update();

private:
    std::shared_ptr<const NodeDefinition> definition_;
    bool alive_ = false;
    void* instance_ = nullptr;
    QString instance_name_;
    uint32_t decoration_ = 0;
    EventSink& parent_sink_;
    EventSink& child_sink_;
    InstanceOwner* owner_;
};

} // namespace luma::engine
