// Property: one PropertyValue of a collection. Main thread. A plain object: set() reports a
// real change through the collection's notifier (property_changed with the owner's id and
// the key); a property of no collection reports nothing.
#pragma once

#include "property_value.h"

namespace luma::model {

class PropertyCollection;

class Property {
public:
    explicit Property(PropertyCollection* collection = nullptr) : collection_(collection) {}
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    const PropertyValue& value() const { return value_; }
    // Stores value and reports it when it differs from the old one.
    void set(PropertyValue value);
    // The collection holding this property, or null.
    PropertyCollection* collection() const { return collection_; }

private:
    PropertyCollection* collection_;
    PropertyValue value_;
};

} // namespace luma::model
