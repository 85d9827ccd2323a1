#include "rig.h"

#include "engine/event_handle.h"

namespace luma::test {

namespace {

Rig* current_rig = nullptr;

void log_callback(luma_node* node, const char* what, luma_event* event)
{
    if (!current_rig)
        return;
    // Names are taken when an instance is made and dropped when it goes, since a manager
    // no longer holds an instance that is being destroyed.
    QHash<luma_node*, QString>& names = current_rig->instance_names;
    if (!names.contains(node)) {
        for (engine::NodeManager* manager : std::as_const(current_rig->managers)) {
            if (engine::to_handle(manager->instance()) == node)
                names.insert(node, manager->objectName());
        }
    }
    QString line = names.value(node, QStringLiteral("?")) + ':' + what;
    if (event)
        line += ':' + QString::fromUtf8(luma_event_get(event, "id"));
    current_rig->log << line;
    if (qstrcmp(what, "destroy") == 0)
        names.remove(node);
}

} // namespace

Rig::Rig()
{
    current_rig = this;
    test_kinds_set_log(log_callback);
    luma_load load = registry.start_load(plugin_info("test", "Test"));
    test_kinds_register(&load);
    registry.commit(load);
    rack_id = QUuid::createUuid();
    project.add_rack(rack_id, std::make_unique<model::Rack>());
    project.profile().insert(0, rack_id);
    // As the project manager does: a node's new kind reaches its manager.
    QObject::connect(&project, &model::Project::kind_changed, [this](const QUuid& id) {
        if (engine::NodeManager* manager = managers.value(id))
            manager->kind_changed();
    });
}

Rig::~Rig()
{
    // Tearing down is not logged: the manager map empties as the managers go.
    test_kinds_set_log(nullptr);
    current_rig = nullptr;
    rack_manager.reset();
    owned_.clear();
}

model::Children& Rig::children_of(const QUuid& parent) const
{
    return parent.isNull() ? project.rack(rack_id)->children() : project.node(parent)->children();
}

QUuid Rig::create_node(const QString& name, const QString& kind)
{
    const QUuid id = QUuid::createUuid();
    names_.insert(id, name);
    project.add_node(id, std::make_unique<model::Node>(kind));
    return id;
}

void Rig::append(const QUuid& id, const QUuid& parent)
{
    model::Children& list = children_of(parent);
    list.insert(list.size(), id);
}

QUuid Rig::add_model_node(const QString& name, const QString& kind, const QUuid& parent)
{
    const QUuid id = create_node(name, kind);
    append(id, parent);
    return id;
}

engine::NodeManager& Rig::make_manager(const QUuid& id, bool load_state)
{
    auto& manager = owned_.emplace_back(
        std::make_unique<engine::NodeManager>(*project.node(id), registry));
    manager->setObjectName(names_.value(id));
    managers.insert(id, manager.get());
    manager->setup(load_state);
    return *manager;
}

QUuid Rig::add(const QString& name, const QString& kind, const QUuid& parent)
{
    // The manager exists before the node enters its list, as when a command adds a node.
    const QUuid id = create_node(name, kind);
    make_manager(id, false);
    append(id, parent);
    return id;
}

engine::RackManager& Rig::make_rack_manager()
{
    rack_manager = std::make_unique<engine::RackManager>(rack_id, *project.rack(rack_id), managers);
    return *rack_manager;
}

engine::EventScope Rig::post(engine::EventSink& sink, const char* event_id)
{
    luma_event* event = luma_event_create();
    luma_event_set(event, "id", event_id);
    luma_event_post(engine::to_handle(&sink), event);
    engine::EventScope scope = event->scope;
    luma_event_destroy(event);
    return scope;
}

} // namespace luma::test
