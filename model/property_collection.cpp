/*
 * Keeps entries sorted by key text for lower_bound lookups, each entry also carrying its creation
 * serial. Only find_or_create adds entries and none is removed here, so serials run 0 to size-1
 * without gaps.
 */
#include "property_collection.h"

#include "interned.h"

#include <algorithm>

namespace luma::model {

namespace {

bool key_less(const auto& entry, const QString& key)
{
    return *entry.key < key;
}

} // namespace

Property* PropertyCollection::find(const QString& full_key) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), full_key, key_less<Entry>);
    return it != entries_.end() && *it->key == full_key ? it->property.get() : nullptr;
}

Property* PropertyCollection::find_or_create(const QString& full_key)
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), full_key, key_less<Entry>);
    if (it != entries_.end() && *it->key == full_key)
        return it->property.get();
    // Inserting moves only the unique_ptrs, so existing Property addresses stay valid.
    const auto serial = uint32_t(entries_.size());
    return entries_.insert(it, {&interned(full_key), serial, std::make_unique<Property>(this)})
        ->property.get();
}

QStringList PropertyCollection::key_order() const
{
    // Each key is put at its serial. Example: writing "b" then "a" sorts a(1), b(0) and yields
    // "b","a".
    QStringList keys(qsizetype(entries_.size()));
    for (const Entry& entry : entries_)
        keys[entry.serial] = *entry.key;
    return keys;
}

const QString& PropertyCollection::key_of(const Property& property) const
{
    static const QString none;
    // A linear scan; a property not in this collection gets the empty static string.
    for (const Entry& entry : entries_) {
        if (entry.property.get() == &property)
            return *entry.key;
    }
    return none;
}

void PropertyCollection::report(const Property& property) const
{
    if (address_ && address_->notifier)
        emit address_->notifier->property_changed(address_->id, key_of(property));
}

} // namespace luma::model
