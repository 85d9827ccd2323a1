// EventHistory: the recent hops of one rack's events, for a user asking why an event went
// where it went. Main thread. Owned by its rack manager while the rack's history is on.
// Signal: recorded after every new entry (entries beyond the capacity drop the oldest).
//
// Why copies: an entry keeps the event's keys and values as text at the moment of the hop,
// never a reference, so a long-lived history holds no event alive and shows what the node
// saw, not what later nodes made of it.
#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <deque>

namespace luma::engine {

class Event;
class NodeManager;

class EventHistory : public QObject {
    Q_OBJECT
public:
    enum class Hop {
        entered,           // the rack's own sink received it
        received,          // a router handed it to the node
        passed_to_children,
        returned,          // it came back to the node from its children
        passed_on,         // the node handed it to its next sibling
        passed_nothing_on, // the node received it, let it go and passed nothing on
        reached_end,       // it passed the rack's last top-level node
        dropped,           // the rack was disabled
    };
    struct Entry {
        qint64 msecs_since_epoch = 0;
        Hop hop = Hop::received;
        QUuid node;
        // The node's kind and instance names at the time (empty for rack-level hops).
        QString kind_name;
        QString instance_name;
        // "{key: value, …}", each value cut at value_limit bytes; empty for an event
        // without keys.
        QString event;
    };

    static constexpr size_t default_capacity = 300;
    static constexpr qsizetype value_limit = 200;

    explicit EventHistory(size_t capacity = default_capacity, QObject* parent = nullptr);

    // node may be null for rack-level hops or a node without a manager.
    void record(Hop hop, const QUuid& node, const NodeManager* manager, const Event& event);
    // The same with the event already described (describe_event), for a hop recorded after
    // the node changed or let go of the event.
    void record(Hop hop, const QUuid& node, const NodeManager* manager, const QString& event);
    const std::deque<Entry>& entries() const { return entries_; }
    void clear();

signals:
    void recorded();

private:
    size_t capacity_;
    std::deque<Entry> entries_;
};

// The event's keys and values as "{key: value, …}", values longer than limit bytes cut at a
// character boundary and marked with "…"; empty when the event has no keys.
QString describe_event(const Event& event, qsizetype limit = EventHistory::value_limit);

} // namespace luma::engine
