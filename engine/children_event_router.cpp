#include "children_event_router.h"

#include "event_handle.h"
#include "node_manager.h"

#include "model/node.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace luma::engine {

ChildrenEventRouter::ChildrenEventRouter(model::Children& children,
                                         const NodeManagers& managers, RackRouting& rack,
                                         QObject* parent)
    : ChildrenEventRouter(children, managers, rack, Shallow{}, parent)
{
    attach_subtrees(this, 0);
}

ChildrenEventRouter::ChildrenEventRouter(model::Children& children,
                                         const NodeManagers& managers, RackRouting& rack,
                                         Shallow, QObject* parent)
    : QObject(parent), children_(children), managers_(managers), rack_(rack)
{
    connect(&children, &model::Children::added, this, [this](const QUuid&, size_t index) {
        attach_subtrees(this, index, index + 1);
    });
    connect(&children, &model::Children::removed, this,
            [this](const QUuid& id, size_t) { detach(id); });
}

ChildrenEventRouter::~ChildrenEventRouter()
{
    // The sub-routers are taken out before each is deleted, so no destructor recurses: a
    // deep tree needs no deep stack.
    std::vector<ChildrenEventRouter*> doomed;
    const auto take_children = [&doomed](ChildrenEventRouter& router) {
        for (auto it = router.child_routers_.cbegin(); it != router.child_routers_.cend(); ++it) {
            router.rack_.attached.remove(it.key());
            doomed.push_back(it.value());
        }
        router.child_routers_.clear();
    };
    take_children(*this);
    while (!doomed.empty()) {
        ChildrenEventRouter* router = doomed.back();
        doomed.pop_back();
        take_children(*router);
        delete router;
    }
}

void ChildrenEventRouter::attach_subtrees(ChildrenEventRouter* top, size_t first, size_t end)
{
    // Depth first with a stack of its own, in the order a recursive walk would attach: each
    // member's whole subtree before the next member.
    struct Frame {
        ChildrenEventRouter* router;
        size_t next;
        size_t end;
    };
    std::vector<Frame> stack{{top, first, std::min(end, top->children_.size())}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.end) {
            stack.pop_back();
            continue;
        }
        ChildrenEventRouter* router = frame.router;
        if (ChildrenEventRouter* sub_router = router->attach(router->children_.at(frame.next++)))
            stack.push_back({sub_router, 0, sub_router->children_.size()});
    }
}

ChildrenEventRouter* ChildrenEventRouter::attach(const QUuid& id)
{
    NodeManager* manager = managers_.value(id);
    if (!manager) {
        qWarning("Event routing: node %s has no manager; it receives no events",
                 qUtf8Printable(id.toString(QUuid::WithoutBraces)));
        return nullptr;
    }
    if (rack_.attached.contains(id)) {
        qWarning("Event routing: node %s appears more than once in its rack; only its first "
                 "place receives events",
                 qUtf8Printable(id.toString(QUuid::WithoutBraces)));
        return nullptr;
    }
    rack_.attached.insert(id);
    auto* sub_router =
        new ChildrenEventRouter(manager->node().children(), managers_, rack_, Shallow{});
    child_routers_.insert(id, sub_router);
    // Both routes live as long as the sub-router, so detaching ends them together.
    manager->child_sink().set_route(sub_router, [this, sub_router, id](EventScope event) {
        if (rack_.history)
            record(EventHistory::Hop::passed_to_children, id, event);
        sub_router->dispatch(0, std::move(event));
    });
    // The list may have been reordered since the last hop: the place found then is checked
    // first, so a hop searches the list only after a move.
    manager->parent_sink().set_route(
            sub_router, [this, id, position = size_t(0)](EventScope event) mutable {
                if (rack_.history)
                    record(EventHistory::Hop::passed_on, id, event);
                if (children_.at(position) != id) {
                    const qsizetype found = children_.index_of(id);
                    if (found < 0)
                        return;
                    position = size_t(found);
                }
                dispatch(position + 1, std::move(event));
            });
    connect(sub_router, &ChildrenEventRouter::event_returned, this,
            [this, id](const EventScope& event) { return_to(id, event); });
    return sub_router;
}

void ChildrenEventRouter::detach(const QUuid& id)
{
    if (ChildrenEventRouter* sub_router = child_routers_.take(id)) {
        rack_.attached.remove(id);
        delete sub_router;
    }
}

void ChildrenEventRouter::dispatch(size_t start, EventScope event)
{
    if (!rack_.enabled) {
        if (rack_.history)
            record(EventHistory::Hop::dropped, {}, event);
        return;
    }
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
        const bool deliver = instance && instance->alive() && instance->definition().on_event;
        if (!rack_.history) {
            if (deliver)
                instance->definition().on_event(instance->instance(), new luma_event{std::move(event)});
            return;
        }
        // Passing on is itself posted, so the line recorded after the callback still comes
        // before the lines of what the node passed on.
        const QString seen = describe_event(*event);
        EventHistory::Hop hop = EventHistory::Hop::received;
        if (deliver) {
            const quint64 posts = manager->parent_sink().post_count() + manager->child_sink().post_count();
            auto* handle = new luma_event{std::move(event), std::make_shared<std::atomic<bool>>(false)};
            const std::shared_ptr<std::atomic<bool>> destroyed = handle->destroyed;
            const QPointer<NodeManager> alive(manager);
            instance->definition().on_event(instance->instance(), handle);
            if (!alive)
                return;
            if (destroyed->load()
                && manager->parent_sink().post_count() + manager->child_sink().post_count() == posts)
                hop = EventHistory::Hop::passed_nothing_on;
        }
        if (rack_.history)
            rack_.history->record(hop, id, manager, seen);
        return;
    }
    emit event_returned(event);
}

void ChildrenEventRouter::return_to(const QUuid& id, const EventScope& event)
{
    if (!rack_.enabled) {
        if (rack_.history)
            record(EventHistory::Hop::dropped, {}, event);
        return;
    }
    if (rack_.history)
        record(EventHistory::Hop::returned, id, event);
    const NodeManager* manager = managers_.value(id);
    const NodeInstance* instance = manager ? manager->instance() : nullptr;
    if (instance && instance->alive() && instance->definition().on_returned)
        instance->definition().on_returned(instance->instance(), new luma_event{event});
}

void ChildrenEventRouter::record(EventHistory::Hop hop, const QUuid& id,
                                 const EventScope& event) const
{
    rack_.history->record(hop, id, id.isNull() ? nullptr : managers_.value(id), *event);
}

} // namespace luma::engine
