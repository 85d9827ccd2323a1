/*
 * Keeps a bounded log of event hops for one rack. Each record turns the event into text at once
 * with describe_event, stamps it with the time and, when a manager is given, its node's names,
 * then appends it and drops the oldest entry when full. Every record and every clear emits
 * recorded.
 */
#include "event_history.h"

#include "event.h"
#include "node_manager.h"

#include "model/node.h"

#include <QDateTime>

namespace luma::engine {

namespace {

// The first limit bytes of UTF-8 text without splitting a character.
QString cut_utf8(QByteArrayView text, qsizetype limit)
{
    if (text.size() <= limit)
        return QString::fromUtf8(text);
    qsizetype end = limit;
    // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them stops on a
    // character's first byte, and that byte is left out. For "aé" (bytes 61 C3 A9) and limit 2,
    // text[2] is A9, so end becomes 1 and the result is "a…".
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(text.first(end)) + QChar(0x2026);
}

} // namespace

QString describe_event(const Event& event, qsizetype limit)
{
    if (event.count() == 0)
        return {};
    QString text = QStringLiteral("{");
    for (qsizetype i = 0; i < event.count(); ++i) {
        const char* key = event.key_at(i);
        if (i > 0)
            text += QStringLiteral(", ");
        text += cut_utf8(key, limit) + QStringLiteral(": ") + cut_utf8(event.value(key), limit);
    }
    return text + QStringLiteral("}");
}

// The capacity is clamped to at least one, so the full check in record never pops from an empty
// deque.
EventHistory::EventHistory(size_t capacity, QObject* parent)
    : QObject(parent), capacity_(std::max<size_t>(capacity, 1))
{
}

void EventHistory::record(Hop hop, const QUuid& node, const NodeManager* manager,
                          const Event& event)
{
    record(hop, node, manager, describe_event(event));
}

void EventHistory::record(Hop hop, const QUuid& node, const NodeManager* manager,
                          const QString& event)
{
    Entry entry{QDateTime::currentMSecsSinceEpoch(), hop, node, {}, {}, event};
    // With a live instance, the kind's display name and the instance's own name are used. With a
    // manager but no instance, only the node's impl_id is kept.
    if (const NodeInstance* instance = manager ? manager->instance() : nullptr) {
        entry.kind_name = instance->definition().name;
        entry.instance_name = instance->instance_name();
    } else if (manager) {
        entry.kind_name = manager->node().impl_id();
    }
    if (entries_.size() == capacity_)
        entries_.pop_front();
    entries_.push_back(std::move(entry));
    emit recorded();
}

void EventHistory::clear()
{
    entries_.clear();
    emit recorded();
}

} // namespace luma::engine
