/*
 * Keeps an event's keys and values as NUL-terminated runs in one byte block, each slot holding
 * offsets and sizes into it; lookups scan the slots in insertion order. A value too long for its
 * run gets a new run at the end, the old one counts as dead bytes, and compact rebuilds the block
 * once those pass both the fixed threshold and half the block.
 */
#include "event.h"

#include <QByteArray>

#include <cstring>
#include <functional>

namespace luma::engine {

namespace {

// Compaction only pays once the dead bytes outweigh the live ones by a margin.
constexpr qsizetype compact_threshold = 1024;

} // namespace

const char* Event::key_at(qsizetype index) const
{
    if (index < 0 || index >= slots_.size())
        return nullptr;
    return bytes_.constData() + slots_[index].key;
}

const Event::Slot* Event::find(QByteArrayView key) const
{
    for (const Slot& slot : slots_) {
        // Sizes are compared first, so a key that is a prefix of another does not match it.
        if (slot.key_size == key.size()
            && std::memcmp(bytes_.constData() + slot.key, key.data(), size_t(key.size())) == 0)
            return &slot;
    }
    return nullptr;
}

const char* Event::value(QByteArrayView key) const
{
    const Slot* slot = find(key);
    return slot ? bytes_.constData() + slot->value : nullptr;
}

qsizetype Event::append_bytes(QByteArrayView text)
{
    const qsizetype offset = bytes_.size();
    // The extra byte holds the NUL, so even an empty text takes one byte.
    bytes_.resize(offset + text.size() + 1);
    if (!text.isEmpty())
        std::memcpy(bytes_.data() + offset, text.data(), size_t(text.size()));
    bytes_[offset + text.size()] = '\0';
    return offset;
}

void Event::set(QByteArrayView key, QByteArrayView value)
{
    // A caller may pass a pointer into this very record (a value read from it); growing the
    // block would move those bytes, so such arguments are copied first.
    const auto inside = [this](QByteArrayView text) {
        const char* begin = bytes_.constData();
        // std::less and less_equal order any two pointers, so testing a pointer from another
        // buffer is well defined.
        return !text.isEmpty() && std::less_equal<const char*>()(begin, text.data())
               && std::less<const char*>()(text.data(), begin + bytes_.size());
    };
    QByteArray key_copy, value_copy;
    if (inside(key))
        key = key_copy = key.toByteArray();
    if (inside(value))
        value = value_copy = value.toByteArray();

    if (const Slot* found = find(key)) {
        Slot& slot = slots_[found - slots_.constData()];
        // A shorter value is written in place: a run of capacity 5 takes a 2-byte value and keeps
        // capacity 5.
        if (value.size() <= slot.value_capacity) {
            if (!value.isEmpty())
                std::memcpy(bytes_.data() + slot.value, value.data(), size_t(value.size()));
            bytes_[slot.value + value.size()] = '\0';
            slot.value_size = value.size();
            return;
        }
        dead_bytes_ += slot.value_capacity + 1;
        slot.value = append_bytes(value);
        slot.value_size = slot.value_capacity = value.size();
        // With a 3000-byte block, compaction waits for more than 1500 dead bytes.
        if (dead_bytes_ > compact_threshold && dead_bytes_ > bytes_.size() / 2)
            compact();
        return;
    }
    Slot slot;
    slot.key = append_bytes(key);
    slot.key_size = key.size();
    slot.value = append_bytes(value);
    slot.value_size = slot.value_capacity = value.size();
    slots_.append(slot);
}

void Event::compact()
{
    const QVarLengthArray<char, 256> old = std::move(bytes_);
    bytes_.clear();
    for (Slot& slot : slots_) {
        slot.key = append_bytes(QByteArrayView(old.constData() + slot.key, slot.key_size));
        slot.value = append_bytes(QByteArrayView(old.constData() + slot.value, slot.value_size));
        // Capacity shrinks to the size, so a longer value later appends again.
        slot.value_capacity = slot.value_size;
    }
    dead_bytes_ = 0;
}

} // namespace luma::engine
