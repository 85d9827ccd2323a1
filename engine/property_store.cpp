/*
 * Maps a kind's short keys to full property keys and looks them up: first the full key, then its
 * "!" twin, then the fallback store.
 */
#include "property_store.h"

namespace luma::engine {

namespace {

bool is_shared_key(const char* key)
{
    // Null, empty and "!"-led keys are used as written, without the prefix.
    return !key || key[0] == '\0' || key[0] == '!';
}

} // namespace

QString PropertyStore::full_key(const char* key) const
{
    const QString text = QString::fromUtf8(key);
    return is_shared_key(key) ? text : prefix_ + text;
}

model::Property* PropertyStore::find(const char* key) const
{
    if (model::Property* property = collection_->find(full_key(key)))
        return property;
    if (key) {
        // With prefix "p.", the key "!x" also tries "p.x", and the key "x" also tries "!x".
        const QString twin = key[0] == '!' ? prefix_ + QString::fromUtf8(key + 1)
                                           : u'!' + QString::fromUtf8(key);
        if (model::Property* property = collection_->find(twin))
            return property;
    }
    return fallback_ ? fallback_->find(key) : nullptr;
}

model::Property* PropertyStore::find_or_create(const char* key) const
{
    return collection_->find_or_create(full_key(key));
}

} // namespace luma::engine
