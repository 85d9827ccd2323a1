#include "event_sink.h"

#include <QCoreApplication>

namespace luma::engine {

void EventSink::post(EventScope event)
{
    QCoreApplication::postEvent(this, new EventPost(std::move(event)), Qt::NormalEventPriority);
}

bool EventSink::event(QEvent* event)
{
    if (event->type() != EventPost::type_number)
        return QObject::event(event);
    event->accept();
    emit event_received(static_cast<EventPost*>(event)->event());
    return true;
}

} // namespace luma::engine
