#include "children_event_router.h"

#include "event_handle.h"
#include "node_manager.h"

#include "model/node.h"

namespace luma::engine {

ChildrenEventRouter::ChildrenEventRouter(model::Children& children,
                                         const NodeManagers& managers, RackRouting& rack,
                                         QObject* parent)
    : QObject(parent), children_(children), managers_(managers), rack_(rack)
{
    for (const QUuid& id : children.ids())
        attach(id);
    connect(&children, &model::Children::added, this,
            [this](const QUuid& id, size_t) { attach(id); });
    connect(&children, &model::Children::removed, this,
            [this](const QUuid& id, size_t) { detach(id); });
}

ChildrenEventRouter::~ChildrenEventRouter()
{
    for (auto it = child_routers_.cbegin(); it != child_routers_.cend(); ++it) {
        rack_.attached.remove(it.key());
        delete it.value();
    }
}

void ChildrenEventRouter::attach(const QUuid& id)
{
    NodeManager* manager = managers_.value(id);
    if (!manager) {
        qWarning("Event routing: node %s has no manager; it receives no events",
                 qUtf8Printable(id.toString(QUuid::WithoutBraces)));
        return;
    }
    if (rack_.attached.contains(id)) {
        qWarning("Event routing: node %s appears more than once in its rack; only its first "
                 "place receives events",
                 qUtf8Printable(id.toString(QUuid::WithoutBraces)));
        return;
    }
    rack_.attached.insert(id);
    auto* sub_router = new ChildrenEventRouter(manager->node().children(), managers_, rack_);
    child_routers_.insert(id, sub_router);
    // Both connections live as long as the sub-router, so detaching ends them together.
    connect(&manager->child_sink(), &EventSink::event_received, sub_router,
            [sub_router](const EventScope& event) { sub_router->dispatch(0, event); });
    connect(&manager->parent_sink(), &EventSink::event_received, sub_router,
            [this, id](const EventScope& event) {
                const qsizetype position = children_.index_of(id);
                if (position >= 0)
                    dispatch(size_t(position) + 1, event);
            });
    connect(sub_router, &ChildrenEventRouter::event_returned, this,
            [this, id](const EventScope& event) { return_to(id, event); });
}

void ChildrenEventRouter::detach(const QUuid& id)
{
    if (ChildrenEventRouter* sub_router = child_routers_.take(id)) {
        rack_.attached.remove(id);
        delete sub_router;
    }
}

void ChildrenEventRouter::dispatch(size_t start, const EventScope& event)
{
    if (!rack_.enabled)
        return;
    for (size_t i = start; i < children_.size(); ++i) {
        // A member attached elsewhere in the rack (a damaged tree) is not served here.
        const QUuid id = children_.at(i);
        NodeManager* manager = child_routers_.contains(id) ? managers_.value(id) : nullptr;
        const NodeInstance* instance = manager ? manager->instance() : nullptr;
        if (!instance || !instance->definition().on_event)
            continue;
        manager->report_triggered();
        // Whoever listened to triggered may have replaced the instance; ask again.
        instance = manager->instance();
        if (instance && instance->alive() && instance->definition().on_event)
            instance->definition().on_event(instance->instance(), new luma_event{event});
        return;
    }
    emit event_returned(event);
}

void ChildrenEventRouter::return_to(const QUuid& id, const EventScope& event)
{
    if (!rack_.enabled)
        return;
    const NodeManager* manager = managers_.value(id);
    const NodeInstance* instance = manager ? manager->instance() : nullptr;
    if (instance && instance->alive() && instance->definition().on_returned)
        instance->definition().on_returned(instance->instance(), new luma_event{event});
}

} // namespace luma::engine
