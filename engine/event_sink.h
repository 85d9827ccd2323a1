// EventSink: the address events are posted to (the object behind luma_sink); EventPost: the
// posted Qt event that carries one reference to an event record.
// A sink lives on the main thread; post() may be called from any thread.
// Signal: event_received, on the sink's thread, once per posted event, in posting order.
#pragma once

#include "event.h"

#include <QEvent>
#include <QObject>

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
    explicit EventSink(QObject* parent = nullptr) : QObject(parent) {}

    // Queues a new reference to event for delivery by the sink's event loop.
    void post(EventScope event);

signals:
    void event_received(luma::engine::EventScope event);

protected:
    bool event(QEvent* event) override;
};

} // namespace luma::engine
