// PropertyCollection: the properties of one node, one plugin's preferences or one saved
// snapshot, by full key, plus the order in which keys were first written. Main thread.
// Owns its properties. The key order is what the project writer follows.
#pragma once

#include "property.h"

#include <QHash>
#include <QString>
#include <QStringList>


namespace luma::model {

class PropertyCollection {
public:
    PropertyCollection() = default;
    ~PropertyCollection();
    PropertyCollection(const PropertyCollection&) = delete;
    PropertyCollection& operator=(const PropertyCollection&) = delete;

    Property* find(const QString& full_key) const { return properties_.value(full_key); }
    // The property under full_key, created with kind None (and no signal) when absent.
    // A key enters the key order once, when its property is created.
    Property* find_or_create(const QString& full_key);

    const QStringList& key_order() const { return key_order_; }
    qsizetype size() const { return properties_.size(); }

private:
    QHash<QString, Property*> properties_;
    QStringList key_order_;
};

} // namespace luma::model
