// ChildrenEventRouter: delivers the events of one children list (a rack's top level or a
// node's children) to the list's members, one hop per posted event. Main thread.
// Owns one sub-router per child (for that child's own list), so a rack's root router owns
// the router tree of the whole rack. The list, the manager map and the rack state must
// outlive it.
// Signal: event_returned when an event has passed every member of the list.
//
// Every hop arrives as a posted event, so a node's callback never re-enters a router and
// long or cyclic paths never deepen the stack. Building and destroying the router tree walk
// it with stacks of their own, so a deep tree does not deepen the call stack either.
#pragma once

#include "event.h"
#include "event_history.h"
#include "node_managers.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <cstdint>

namespace luma::model {
class Children;
}

namespace luma::engine {

// What every router of one rack shares.
struct RackRouting {
    // The rack's enabled flag: while false every event of the rack is dropped.
    bool enabled = true;
    // The nodes attached to a router of this rack. A damaged file can name a node in two
    // places or make it its own ancestor; each node is attached once, which keeps the
    // router tree finite.
    QSet<QUuid> attached;
    // The rack's event history while the user has it on; null otherwise, which keeps the
    // cost of a hop to one test.
    EventHistory* history = nullptr;
};

class ChildrenEventRouter : public QObject {
    Q_OBJECT
public:
    ChildrenEventRouter(model::Children& children, const NodeManagers& managers,
                        RackRouting& rack, QObject* parent = nullptr);
    ~ChildrenEventRouter() override;

    // Hands event to the first member from index start on that handles events, or returns
    // it when there is none. The member's handle takes over this reference, so a record
    // nobody else holds is changed in place rather than copied.
    void dispatch(size_t start, EventScope event);

signals:
    void event_returned(const luma::engine::EventScope& event);

private:
    // A router that follows its list but has attached nothing yet.
    struct Shallow {};
    ChildrenEventRouter(model::Children& children, const NodeManagers& managers,
                        RackRouting& rack, Shallow, QObject* parent = nullptr);
    // Attaches the members first..end of top's list with their whole subtrees.
    static void attach_subtrees(ChildrenEventRouter* top, size_t first,
                                size_t end = SIZE_MAX);
    // Attaches one member and returns its (still empty) sub-router, or null.
    ChildrenEventRouter* attach(const QUuid& id);
    void detach(const QUuid& id);
    void return_to(const QUuid& id, const EventScope& event);
    // Called only while the rack's history is on.
    void record(EventHistory::Hop hop, const QUuid& id, const EventScope& event) const;

    model::Children& children_;
    const NodeManagers& managers_;
    RackRouting& rack_;
    QHash<QUuid, ChildrenEventRouter*> child_routers_;
};

} // namespace luma::engine
