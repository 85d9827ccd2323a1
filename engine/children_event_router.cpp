/*
 * Routes events between the nodes of one rack by installing handlers on each served node's child
 * sink and parent sink: an event a node passes to its children is dispatched from the start of its
 * own list, and one it passes on is dispatched from the member after it in the list that holds it.
 * slots_ records, for each served node, which list holds it and at what position; added and
 * removed keep it in step with edits, and detach drops whole subtrees. dispatch hands an event to
 * the first member that can take it and stops there; when no member can, the event returns to the
 * list's owner or, at rack level, reaches the end callback. When history_ is set, each hop is
 * recorded.
 */
#include "children_event_router.h"

#include "event_handle.h"
#include "node_manager.h"

#include "model/node.h"
#include "model/rack.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace luma::engine {

RackRouter::RackRouter(const QUuid& rack_id, model::Rack& rack, const NodeManagers& managers,
                       std::function<void(const EventScope&)> reached_end)
    : rack_id_(rack_id), rack_(rack), managers_(managers), reached_end_(std::move(reached_end))
{
    // The constructor serves the rack's whole tree at once, starting from the first member of the
    // rack's own list.
    attach_subtrees(rack_id_, 0);
}

RackRouter::~RackRouter()
{
    // Every served node loses this router's routes, then any connections still held are cut.
    for (auto it = slots_.cbegin(); it != slots_.cend(); ++it)
        clear_routes(it.key());
    for (const QMetaObject::Connection& route : std::as_const(side_routes_))
        QObject::disconnect(route);
}

const model::Children* RackRouter::list_of(const QUuid& owner) const
{
    // The rack id names the rack's own list; any other id names a node's children, and an id with
    // no manager yields null, which callers take as no list.
    if (owner == rack_id_)
        return &rack_.children();
    const NodeManager* manager = managers_.value(owner);
    return manager ? &manager->node().children() : nullptr;
}

void RackRouter::attach_subtrees(const QUuid& owner, size_t first, size_t end)
{
    // Depth first with a stack of its own, in the order a recursive walk would attach: each
    // member's whole subtree before the next member.
    struct Frame {
        QUuid owner;
        const model::Children* list;
        size_t next;
        size_t end;
    };
    const model::Children* top = list_of(owner);
    if (!top)
        return;
    // The range is clamped to the list: added(owner, 3) passes [3, 4), and an end past the size
    // stops at the last member.
    std::vector<Frame> stack{{owner, top, first, std::min(end, top->size())}};
    while (!stack.empty()) {
        // The frame is looked up again on each pass because push_back below may move the stack's
        // storage.
        Frame& frame = stack.back();
        if (frame.next >= frame.end) {
            stack.pop_back();
            continue;
        }
        const size_t index = frame.next++;
        const QUuid id = frame.list->at(index);
        // A member's subtree is walked only after it is attached; a refused member (no manager, or
        // a duplicate) is skipped with everything below it.
        if (attach(frame.owner, index, id)) {
            const model::Children* list = list_of(id);
            stack.push_back({id, list, 0, list->size()});
        }
    }
}

bool RackRouter::attach(const QUuid& list, size_t index, const QUuid& id)
{
    NodeManager* manager = managers_.value(id);
    if (!manager) {
        qWarning("Event routing: node %s has no manager; it receives no events",
                 qUtf8Printable(id.toString(QUuid::WithoutBraces)));
        return false;
    }
    // A node listed twice keeps its first place; the later place is neither served nor descended
    // into.
    if (slots_.contains(id)) {
        qWarning("Event routing: node %s appears more than once in its rack; only its first "
                 "place receives events",
                 qUtf8Printable(id.toString(QUuid::WithoutBraces)));
        return false;
    }
    slots_.insert(id, {list, index});
    // An event the node passes to its children starts at index 0 of its own children list.
    const QMetaObject::Connection to_children = manager->child_sink().set_route(this, [this, id](EventScope event) {
        if (history_)
            record(EventHistory::Hop::passed_to_children, id, event);
        dispatch(id, 0, std::move(event));
    });
    // The list may have been reordered since the last hop: the place found then is checked
    // first, so a hop searches the list only after a move.
    const QMetaObject::Connection passed_on = manager->parent_sink().set_route(this, [this, id](EventScope event) {
        if (history_)
            record(EventHistory::Hop::passed_on, id, event);
        const auto slot = slots_.find(id);
        const model::Children* children = slot != slots_.end() ? list_of(slot->list) : nullptr;
        if (!children)
            return;
        // Example: a node recorded at position 2 that now sits at 5 fails this check, index_of
        // finds 5, the slot is updated and dispatch starts at 6; a node no longer in the list
        // drops the event.
        if (children->at(slot->position) != id) {
            const qsizetype found = children->index_of(id);
            if (found < 0)
                return;
            slot->position = size_t(found);
        }
        dispatch(slot->list, slot->position + 1, std::move(event));
    });
    // Only connections that were actually made are kept for later disconnection.
    for (const QMetaObject::Connection& route : {to_children, passed_on}) {
        if (route)
            side_routes_.insert(id, route);
    }
    return true;
}

void RackRouter::clear_routes(const QUuid& id)
{
    if (NodeManager* manager = managers_.value(id)) {
        manager->child_sink().clear_route(this);
        manager->parent_sink().clear_route(this);
    }
    for (const QMetaObject::Connection& route : side_routes_.values(id))
        QObject::disconnect(route);
    side_routes_.remove(id);
}

void RackRouter::added(const QUuid& owner, size_t index)
{
    // Only lists this router serves get the new member, and only that member and its subtree are
    // attached.
    if (owner == rack_id_ || slots_.contains(owner))
        attach_subtrees(owner, index, index + 1);
}

void RackRouter::removed(const QUuid& owner, const QUuid& id)
{
    const auto slot = slots_.constFind(id);
    // Removal matters only when the node was served from that very owner's list, since a duplicate
    // elsewhere was never attached.
    if (slot != slots_.cend() && slot->list == owner)
        detach(id);
}

void RackRouter::detach(const QUuid& top)
{
    // The served nodes below top are those whose list is owned by a node taken out already.
    std::vector<QUuid> doomed{top};
    while (!doomed.empty()) {
        const QUuid id = doomed.back();
        doomed.pop_back();
        clear_routes(id);
        slots_.remove(id);
        // When the node still has a list, only its members served from that list are taken out;
        // without one, every slot pointing at it is found by a full scan.
        if (const model::Children* list = list_of(id)) {
            for (const QUuid& child : list->ids()) {
                const auto slot = slots_.constFind(child);
                if (slot != slots_.cend() && slot->list == id)
                    doomed.push_back(child);
            }
        } else {
            for (auto it = slots_.cbegin(); it != slots_.cend(); ++it) {
                if (it->list == id)
                    doomed.push_back(it.key());
            }
        }
    }
}

void RackRouter::dispatch(const QUuid& owner, size_t start, EventScope event)
{
    // While disabled, events are dropped here instead of delivered.
    if (!enabled_) {
        if (history_)
            record(EventHistory::Hop::dropped, {}, event);
        return;
    }
    const model::Children* children = list_of(owner);
    for (size_t i = start; children && i < children->size(); ++i) {
        // A member served elsewhere in the rack (a damaged tree) is not served here.
        const QUuid id = children->at(i);
        const auto slot = slots_.constFind(id);
        NodeManager* manager = slot != slots_.cend() && slot->list == owner ? managers_.value(id) : nullptr;
        const NodeInstance* instance = manager ? manager->instance() : nullptr;
        if (!instance || !instance->definition().on_event)
            continue;
        // report_triggered is called before delivery, which is why the instance is fetched again
        // afterwards.
        manager->report_triggered();
        // Whoever listened to triggered may have replaced the instance; ask again.
        instance = manager->instance();
        const bool deliver = instance && instance->alive() && instance->definition().on_event;
        if (!history_) {
            // The first member able to take the event gets it, and dispatch stops: the event goes
            // further only if that node passes it on.
            if (deliver)
                instance->definition().on_event(instance->instance(), new luma_event{std::move(event)});
            return;
        }
        // Passing on is itself posted, so the line recorded after the callback still comes
        // before the lines of what the node passed on.
        const QString seen = describe_event(*event);
        EventHistory::Hop hop = EventHistory::Hop::received;
        if (deliver) {
            // Posts on both sinks are counted before the callback; if the handle was destroyed and
            // the count is unchanged afterwards, say still 7, the hop is recorded as
            // passed_nothing_on.
            const quint64 posts = manager->parent_sink().post_count() + manager->child_sink().post_count();
            auto* handle = new luma_event{std::move(event), std::make_shared<std::atomic<bool>>(false)};
            const std::shared_ptr<std::atomic<bool>> destroyed = handle->destroyed;
            const QPointer<NodeManager> alive(manager);
            instance->definition().on_event(instance->instance(), handle);
            // The callback deleted the manager; nothing more is recorded for this hop.
            if (!alive)
                return;
            if (destroyed->load()
                && manager->parent_sink().post_count() + manager->child_sink().post_count() == posts)
                hop = EventHistory::Hop::passed_nothing_on;
        }
        if (history_)
            history_->record(hop, id, manager, seen);
        return;
    }
    // No member took the event: at rack level it reaches the end callback, otherwise it goes back
    // to the node owning the list.
    if (owner == rack_id_)
        reached_end_(event);
    else
        return_to(owner, event);
}

void RackRouter::return_to(const QUuid& id, const EventScope& event)
{
    if (!enabled_) {
        if (history_)
            record(EventHistory::Hop::dropped, {}, event);
        return;
    }
    if (history_)
        record(EventHistory::Hop::returned, id, event);
    const NodeManager* manager = managers_.value(id);
    const NodeInstance* instance = manager ? manager->instance() : nullptr;
    // The owner sees the returned event only if it has a live instance with an on_returned
    // callback.
    if (instance && instance->alive() && instance->definition().on_returned)
        instance->definition().on_returned(instance->instance(), new luma_event{event});
}

void RackRouter::record(EventHistory::Hop hop, const QUuid& id, const EventScope& event) const
{
    // A null id, as used for dropped events, records the hop without a manager.
    history_->record(hop, id, id.isNull() ? nullptr : managers_.value(id), *event);
}

} // namespace luma::engine
