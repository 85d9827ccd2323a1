// PropertyStore: the view through which node kinds and plugins read and write properties by
// short key (the object behind luma_store). Main thread. Owns nothing: the collection and
// the fallback store must outlive it.
//
// Short keys are stored under the prefix ("io.ostrand.compare." for that node kind); keys
// beginning with "!" are stored as written and shared by every kind a node may take.
#pragma once

#include "model/property_collection.h"

#include <QString>

namespace luma::engine {

class PropertyStore {
public:
    PropertyStore(QString prefix, model::PropertyCollection& collection,
                  const PropertyStore* fallback = nullptr)
        : prefix_(std::move(prefix)), collection_(&collection), fallback_(fallback) {}

    const QString& prefix() const { return prefix_; }
    model::PropertyCollection& collection() const { return *collection_; }

    // Read lookup: the full key, then its "!" twin, then the fallback store. Null when absent.
    model::Property* find(const char* key) const;
    // Write lookup: the full key only, created when absent.
    model::Property* find_or_create(const char* key) const;

private:
    QString full_key(const char* key) const;

    QString prefix_;
    model::PropertyCollection* collection_;
    const PropertyStore* fallback_;
};

} // namespace luma::engine
