// PropertyCollection: the properties of one node, one plugin's preferences or one saved
// snapshot, by full key, plus the order in which keys were first written. Main thread.
// Owns its properties, kept in a small vector sorted by key; keys are interned, so the
// thousands of nodes of one kind share each key's text. A property's address stays valid
// as long as the collection. The key order is what the project writer follows.
// Changes are reported through the address's notifier (see notifier.h), if any.
#pragma once

#include "notifier.h"
#include "property.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace luma::model {

class PropertyCollection {
public:
    // address: the owner's, which outlives the collection; null reports nothing.
    explicit PropertyCollection(const Address* address = nullptr) : address_(address) {}
    PropertyCollection(const PropertyCollection&) = delete;
    PropertyCollection& operator=(const PropertyCollection&) = delete;

    Property* find(const QString& full_key) const;
    // The property under full_key, created with kind None (and no signal) when absent.
    // A key enters the key order once, when its property is created.
    Property* find_or_create(const QString& full_key);

    QStringList key_order() const;
    qsizetype size() const { return qsizetype(entries_.size()); }

    // Where changes are reported; null when nowhere.
    const Address* address() const { return address_; }
    void set_address(const Address* address) { address_ = address; }
    // The key of property, which must belong to this collection.
    const QString& key_of(const Property& property) const;
    // Called by a property of this collection after its value changed.
    void report(const Property& property) const;

private:
    struct Entry {
        const QString* key; // interned
        uint32_t serial; // creation order
        std::unique_ptr<Property> property;
    };

    std::vector<Entry> entries_;
    const Address* address_;
};

} // namespace luma::model
