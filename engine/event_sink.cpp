/*
 * Posting counts the event and queues it on the run queue. deliver is reached either from event()
 * or from RunQueue as a friend. It runs the observer, emits event_received, and then moves the
 * event into the route.
 */
#include "event_sink.h"

#include "run_queue.h"

namespace luma::engine {

EventSink::EventSink(QObject* parent) : QObject(parent)
{
    RunQueue::instance(); // made on the main thread, where sinks live
}

EventSink::~EventSink()
{
    RunQueue::instance().drop(*this);
}

void EventSink::post(EventScope event)
{
    // The count rises before queueing, so a router reading post_count around a callback sees the
    // post even before it is delivered.
    posts_.fetch_add(1, std::memory_order_relaxed);
    RunQueue::instance().post(*this, std::move(event));
}

QMetaObject::Connection EventSink::set_route(const void* owner,
                                             std::function<void(EventScope)> route)
{
    // A new route becomes a plain connection only when a route of a different owner is set. The
    // same owner, or any owner while no route is set, replaces route_ and gets back an empty
    // connection.
    if (route_ && route_owner_ != owner)
        return connect(this, &EventSink::event_received, std::move(route));
    route_ = std::move(route);
    route_owner_ = owner;
    return {};
}

void EventSink::clear_route(const void* owner)
{
    if (route_owner_ != owner)
        return;
    route_ = nullptr;
    route_owner_ = nullptr;
}

void EventSink::deliver(EventScope event)
{
    if (observer_)
        observer_();
    emit event_received(event);
    if (route_)
        route_(std::move(event));
}

bool EventSink::event(QEvent* event)
{
    if (event->type() != EventPost::type_number)
        return QObject::event(event);
    event->accept();
    deliver(static_cast<EventPost*>(event)->event());
    return true;
}

} // namespace luma::engine
