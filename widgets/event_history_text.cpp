/*
 * Turns one event history entry into one line: the entry's time with milliseconds, two spaces,
 * then a translated sentence chosen by the entry's hop. Each hop has its own text key, taking the
 * node label and the event as arguments.
 */
#include "event_history_text.h"

#include "texts.h"

#include <QDateTime>

namespace luma::widgets {

namespace {

// The kind's name, followed by the instance's own name where it says more.
QString node_label(const engine::EventHistory::Entry& entry)
{
    // For example, kind "Compare" with instance name "Compare" shows just "Compare"; a different
    // instance name goes into the two-argument text.
    if (entry.instance_name.isEmpty() || entry.instance_name == entry.kind_name)
        return entry.kind_name;
    return tr_args("History.Node.%1.%2", {entry.kind_name, entry.instance_name});
}

QString sentence(const engine::EventHistory::Entry& entry)
{
    using Hop = engine::EventHistory::Hop;
    // An empty event gets its own placeholder text in the hops that name a node.
    const QString event =
        entry.event.isEmpty() ? tr_text("History.EmptyEvent") : entry.event;
    switch (entry.hop) {
    case Hop::entered:
        return tr_args("History.Entered.%1", {event});
    case Hop::received:
        return tr_args("History.Received.%1.%2", {node_label(entry), event});
    case Hop::passed_to_children:
        return tr_args("History.PassedToChildren.%1.%2", {node_label(entry), event});
    case Hop::returned:
        return tr_args("History.Returned.%1.%2", {node_label(entry), event});
    case Hop::passed_on:
        return tr_args("History.PassedOn.%1.%2", {node_label(entry), event});
    case Hop::passed_nothing_on:
        return tr_args("History.PassedNothingOn.%1.%2", {node_label(entry), event});
    // These two name the event first; one without values has a sentence of its own.
    case Hop::reached_end:
        return entry.event.isEmpty() ? tr_text("History.ReachedEnd.Empty")
                                     : tr_args("History.ReachedEnd.%1", {event});
    case Hop::dropped:
        return entry.event.isEmpty() ? tr_text("History.Dropped.Empty")
                                     : tr_args("History.Dropped.%1", {event});
    }
    // Reached only for a hop value outside the cases above; the event text alone is shown.
    return event;
}

} // namespace

QString history_line(const engine::EventHistory::Entry& entry)
{
    const QString time =
        QDateTime::fromMSecsSinceEpoch(entry.msecs_since_epoch).toString(QStringLiteral("HH:mm:ss.zzz"));
    return time + QStringLiteral("  ") + sentence(entry);
}

} // namespace luma::widgets
