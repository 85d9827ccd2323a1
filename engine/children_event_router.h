// RackRouter: delivers the events of one rack to its nodes, one hop per posted event. Main
// thread. One per rack, holding a flat table of the nodes it serves: for each, the list it
// sits in (named by the list's owner, the rack's id for the top level) and where it was
// last seen there. The rack, the manager map and the nodes' lists must outlive it; the rack
// manager feeds it the lists' changes from the project's notifier (added, removed).
//
// Every hop arrives as a posted event, so a node's callback never re-enters the router and
// long or cyclic paths never deepen the stack. Attaching and detaching a subtree walk it
// with stacks of their own, so a deep tree does not deepen the call stack either.
//
// Why a table and not an object per list: a project holds tens of thousands of nodes, and
// a router object per node with its connections cost more than the node itself.
#pragma once

#include "event.h"
#include "event_history.h"
#include "node_managers.h"

#include <QHash>
#include <QMetaObject>
#include <QMultiHash>
#include <QUuid>

#include <cstdint>
#include <functional>

namespace luma::model {
class Children;
class Rack;
} // namespace luma::model

namespace luma::engine {

class NodeManager;

class RackRouter {
public:
    // reached_end: called with every event that has passed the rack's top level.
    RackRouter(const QUuid& rack_id, model::Rack& rack, const NodeManagers& managers,
               std::function<void(const EventScope&)> reached_end);
    ~RackRouter();
    RackRouter(const RackRouter&) = delete;
    RackRouter& operator=(const RackRouter&) = delete;

    // The rack's enabled flag: while false every event of the rack is dropped.
    void set_enabled(bool enabled) { enabled_ = enabled; }
    // The rack's event history while the user has it on; null otherwise, which keeps the
    // cost of a hop to one test.
    void set_history(EventHistory* history) { history_ = history; }

    // Hands event to the first node of the rack's top level that handles events.
    void enter(EventScope event) { dispatch(rack_id_, 0, std::move(event)); }

    // The list of owner changed: an id was added at index, or id was removed.
    void added(const QUuid& owner, size_t index);
    void removed(const QUuid& owner, const QUuid& id);

private:
    // Where a served node sits: the owner of its list and its last known index there.
    struct Slot {
        QUuid list;
        size_t position;
    };

    // The list owned by owner (the rack or a served node), or null.
    const model::Children* list_of(const QUuid& owner) const;
    // Serves the members first..end of owner's list with their whole subtrees.
    void attach_subtrees(const QUuid& owner, size_t first, size_t end = SIZE_MAX);
    // Serves one member of list; false when it cannot be (no manager, served already).
    bool attach(const QUuid& list, size_t index, const QUuid& id);
    // Stops serving id and every node served below it.
    void detach(const QUuid& id);
    void clear_routes(const QUuid& id);
    // Hands event to the first member from index start on of owner's list that handles
    // events; returns it to the owner when there is none. The member's handle takes over
    // this reference, so a record nobody else holds is changed in place rather than copied.
    void dispatch(const QUuid& owner, size_t start, EventScope event);
    void return_to(const QUuid& id, const EventScope& event);
    // Called only while the rack's history is on.
    void record(EventHistory::Hop hop, const QUuid& id, const EventScope& event) const;

    const QUuid rack_id_;
    model::Rack& rack_;
    const NodeManagers& managers_;
    std::function<void(const EventScope&)> reached_end_;
    bool enabled_ = true;
    EventHistory* history_ = nullptr;
    // Every node served. A damaged file can name a node in two places or make it its own
    // ancestor; each node is served in one place only, which keeps the walks finite.
    QHash<QUuid, Slot> slots_;
    // The routes of nodes whose sinks another rack serves as well (see EventSink::set_route).
    QMultiHash<QUuid, QMetaObject::Connection> side_routes_;
};

} // namespace luma::engine
