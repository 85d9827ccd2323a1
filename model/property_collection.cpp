#include "property_collection.h"

#include <QSet>

#include <algorithm>
#include <mutex>

namespace luma::model {

namespace {

// One shared copy of each key's text. Keys come from node kinds and files, so the set stays
// as small as the number of distinct keys.
QString interned(const QString& key)
{
    static std::mutex mutex;
    static QSet<QString> keys;
    const std::lock_guard lock(mutex);
    auto it = keys.constFind(key);
    if (it == keys.constEnd())
        it = keys.insert(key);
    return *it;
}

} // namespace

Property* PropertyCollection::find(const QString& full_key) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), full_key,
                                     [](const Entry& entry, const QString& key) { return entry.key < key; });
    return it != entries_.end() && it->key == full_key ? it->property.get() : nullptr;
}

Property* PropertyCollection::find_or_create(const QString& full_key)
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), full_key,
                                     [](const Entry& entry, const QString& key) { return entry.key < key; });
    if (it != entries_.end() && it->key == full_key)
        return it->property.get();
    const auto serial = uint32_t(entries_.size());
    return entries_.insert(it, {interned(full_key), serial, std::make_unique<Property>(this)})
        ->property.get();
}

QStringList PropertyCollection::key_order() const
{
    QStringList keys(qsizetype(entries_.size()));
    for (const Entry& entry : entries_)
        keys[entry.serial] = entry.key;
    return keys;
}

const QString& PropertyCollection::key_of(const Property& property) const
{
    static const QString none;
    for (const Entry& entry : entries_) {
        if (entry.property.get() == &property)
            return entry.key;
    }
    return none;
}

void PropertyCollection::report(const Property& property) const
{
    if (address_ && address_->notifier)
        emit address_->notifier->property_changed(address_->id, key_of(property));
}

} // namespace luma::model
