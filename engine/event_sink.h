// EventSink: the address events are posted to (the object behind luma_sink); EventPost: a Qt
// event of type 1000 carrying one reference to an event record, which a sink also accepts
// when it is sent to it directly.
// A sink lives on the main thread; post() may be called from any thread and goes through
// the engine's run queue; a sink that goes away drops what is still queued for it.
// Signal: event_received, on the main thread, once per posted event, in posting order, after
// the observer (set_observer) and before the route.
#pragma once

#include "event.h"

#include <QEvent>
#include <QObject>

#include <atomic>
#include <functional>

namespace luma::engine {

class EventPost : public QEvent {
public:
    static constexpr QEvent::Type type_number = QEvent::Type(1000);

    explicit EventPost(EventScope event) : QEvent(type_number), event_(std::move(event)) {}

    const EventScope& event() const { return event_; }

private:
    EventScope event_;
};

class EventSink : public QObject {
    Q_OBJECT
public:
    explicit EventSink(QObject* parent = nullptr);
    ~EventSink() override;

    // Queues a new reference to event for delivery by the main thread's run queue.
    void post(EventScope event);
    // How many events were ever posted here; the router compares it around a node's
    // callback to tell whether the node passed anything on.
    quint64 post_count() const { return posts_.load(std::memory_order_relaxed); }
    // Hands every event delivered here to route, after event_received, until owner clears
    // it: the router that serves the sink, which so costs no signal per hop and takes over
    // the queue's reference. While another owner's route is set, the new one becomes a
    // connection to event_received, returned for the caller to end (a node that a damaged
    // file puts in two racks); otherwise the returned connection is empty.
    QMetaObject::Connection set_route(const void* owner, std::function<void(EventScope)> route);
    void clear_route(const void* owner);
    // Called on every delivery, before event_received: the owner's own hook (a node manager
    // telling that its node passed an event on), which costs no connection.
    void set_observer(std::function<void()> observer) { observer_ = std::move(observer); }

signals:
    void event_received(const luma::engine::EventScope& event);

protected:
    bool event(QEvent* event) override;

private:
    friend class RunQueue;
    // The route takes over event.
    void deliver(EventScope event);

    std::function<void(EventScope)> route_;
    std::function<void()> observer_;
    const void* route_owner_ = nullptr;
    // Deliveries queued for this sink (main thread).
    int queued_ = 0;
    std::atomic<quint64> posts_{0};
};

} // namespace luma::engine
