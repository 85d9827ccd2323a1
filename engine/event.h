// Event: the record that flows between nodes, a small table of string keys and string
// values in insertion order; EventScope: a shared, atomically counted reference to one.
// Any thread may hold, clone and drop references; a record is changed only through a
// reference that is its sole holder: writers call EventScope::detach() first.
//
// Why a flat table: events carry a handful of keys and are copied at many hops, so a copy
// must be cheap. Keys and values live back to back in one byte block, each followed by a
// NUL so that pointers into it can be handed out as C strings; lookups scan the slots.
#pragma once

#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QMetaType>
#include <QSharedData>
#include <QVarLengthArray>

namespace luma::engine {

class Event : public QSharedData {
public:
    qsizetype count() const { return slots_.size(); }
    // The key at index in insertion order, or null past the end.
    const char* key_at(qsizetype index) const;
    // The value of key, or null when the key is absent. Valid while the record is unchanged.
    const char* value(QByteArrayView key) const;
    // An existing key keeps its place; a new key is appended.
    void set(QByteArrayView key, QByteArrayView value);

private:
    struct Slot {
        qsizetype key = 0, key_size = 0;
        qsizetype value = 0, value_size = 0, value_capacity = 0;
    };

    const Slot* find(QByteArrayView key) const;
    qsizetype append_bytes(QByteArrayView text);
    void compact();

    QVarLengthArray<Slot, 8> slots_;
    QVarLengthArray<char, 256> bytes_;
    // Bytes of values that were replaced by longer ones and are no longer reachable.
    qsizetype dead_bytes_ = 0;
};

using EventScope = QExplicitlySharedDataPointer<Event>;

} // namespace luma::engine

Q_DECLARE_METATYPE(luma::engine::EventScope)
