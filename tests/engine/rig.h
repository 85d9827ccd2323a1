// Rig: a project with managers for its nodes and racks, over a registry holding the C test
// kinds, plus a log of every callback those kinds receive ("name:what[:id]").
#pragma once

#include "test_kinds.h"

#include "engine/handles.h"
#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/rack_manager.h"
#include "model/project.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace luma::test {

inline engine::PluginInfo plugin_info(const QString& id, const QString& name, const QIcon& icon = {})
{
    engine::PluginInfo info;
    info.id = id;
    info.name = name;
    info.icon = icon;
    return info;
}

class Rig {
public:
    Rig();
    ~Rig();

    // Adds a node of kind under parent (the null id: the top level of rack) with a manager
    // set up as for a node added to a running project (load_state false).
    QUuid add(const QString& name, const QString& kind, const QUuid& parent = {});
    // Adds the model node only; make_manager() gives it a manager later.
    QUuid add_model_node(const QString& name, const QString& kind, const QUuid& parent = {});
    engine::NodeManager& make_manager(const QUuid& id, bool load_state);
    // Makes the rack's manager (and so its routers) over the nodes added so far.
    engine::RackManager& make_rack_manager();

    model::Node& node(const QUuid& id) const { return *project.node(id); }
    engine::NodeManager& manager(const QUuid& id) const { return *managers.value(id); }
    model::Children& children_of(const QUuid& parent) const;

    // Posts a new event carrying "id" = event_id to sink and returns a reference to its
    // record, so that a test can check every handle to it was released.
    engine::EventScope post(engine::EventSink& sink, const char* event_id);

    engine::NodeRegistry registry;
    model::Project project;
    QUuid rack_id;
    engine::NodeManagers managers;
    std::unique_ptr<engine::RackManager> rack_manager;
    QStringList log;
    QHash<luma_node*, QString> instance_names;

private:
    QUuid create_node(const QString& name, const QString& kind);
    void append(const QUuid& id, const QUuid& parent);

    QHash<QUuid, QString> names_;
    std::vector<std::unique_ptr<engine::NodeManager>> owned_;
};

} // namespace luma::test
