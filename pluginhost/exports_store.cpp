// The property store family of the C interface. A NULL store reads as empty and ignores
// writes, so a careless plugin cannot crash the host.
#include "engine/handles.h"

#include <cstring>

using luma::model::Property;
using luma::model::PropertyValue;
using luma::model::ValueKind;

namespace {

// Yields null for a NULL store without touching the handle; otherwise it yields whatever find
// returns for the key, which the callers treat as possibly null when the key is absent.
const Property* lookup(luma_store* store, const char* key)
{
    return store ? luma::engine::from_handle(store)->find(key) : nullptr;
}

// The value under key when it has the wanted kind, else null.
const PropertyValue* value_of(luma_store* store, const char* key, ValueKind kind)
{
    // Folds the presence and the kind test into one pointer, so callers cannot tell an absent key
    // from one of another kind; luma_store_get_string and luma_store_get_buffer use lookup
    // directly where that difference matters.
    const Property* property = lookup(store, key);
    return property && property->value().kind() == kind ? &property->value() : nullptr;
}

void write(luma_store* store, const char* key, PropertyValue value)
{
    // A NULL store drops the value. Otherwise find_or_create gives an existing property or a new
    // one, and set replaces both value and kind, so an int written over a string key turns that
    // key into an int.
    if (store)
        luma::engine::from_handle(store)->find_or_create(key)->set(std::move(value));
}

} // namespace

extern "C" {

LUMA_API bool luma_store_has_string(luma_store* store, const char* key)
{
    // The pointer from value_of converts to bool: true only for a present property of exactly this
    // kind, and false for a NULL store or key.
    return value_of(store, key, ValueKind::String);
}

LUMA_API bool luma_store_has_bool(luma_store* store, const char* key)
{
    return value_of(store, key, ValueKind::Bool);
}

LUMA_API bool luma_store_has_int(luma_store* store, const char* key)
{
    return value_of(store, key, ValueKind::Int);
}

LUMA_API bool luma_store_has_float(luma_store* store, const char* key)
{
    return value_of(store, key, ValueKind::Float);
}

LUMA_API bool luma_store_has_vec2(luma_store* store, const char* key)
{
    return value_of(store, key, ValueKind::Vec2);
}

LUMA_API bool luma_store_has_vec3(luma_store* store, const char* key)
{
    return value_of(store, key, ValueKind::Vec3);
}

LUMA_API bool luma_store_has_buffer(luma_store* store, const char* key)
{
    return value_of(store, key, ValueKind::Buffer);
}

LUMA_API const char* luma_store_get_string(luma_store* store, const char* key)
{
    const Property* property = lookup(store, key);
    if (!property)
        return nullptr;
    const PropertyValue& value = property->value();
    // Another kind gives "" while an absent key gave null above, so callers can tell the two
    // apart. The pointer borrows the property's own bytes, which stay valid only until the
    // property changes.
    return value.kind() == ValueKind::String ? value.as_string().constData() : "";
}

LUMA_API bool luma_store_get_bool(luma_store* store, const char* key)
{
    const PropertyValue* value = value_of(store, key, ValueKind::Bool);
    // An absent key, a NULL store or another kind all read as false.
    return value && value->as_bool();
}

LUMA_API int32_t luma_store_get_int(luma_store* store, const char* key)
{
    const PropertyValue* value = value_of(store, key, ValueKind::Int);
    return value ? value->as_int() : 0;
}

LUMA_API double luma_store_get_float(luma_store* store, const char* key)
{
    const PropertyValue* value = value_of(store, key, ValueKind::Float);
    return value ? value->as_float() : 0.0;
}

LUMA_API luma_vec2 luma_store_get_vec2(luma_store* store, const char* key)
{
    const PropertyValue* value = value_of(store, key, ValueKind::Vec2);
    // Absent or of another kind gives the zero vector, as luma_store_get_vec3 does below.
    if (!value)
        return {0.0, 0.0};
    const auto v = value->as_vec2();
    return {v.x, v.y};
}

LUMA_API luma_vec3 luma_store_get_vec3(luma_store* store, const char* key)
{
    const PropertyValue* value = value_of(store, key, ValueKind::Vec3);
    if (!value)
        return {0.0, 0.0, 0.0};
    const auto v = value->as_vec3();
    return {v.x, v.y, v.z};
}

LUMA_API int64_t luma_store_get_buffer(luma_store* store, const char* key, const char** data)
{
    const Property* property = lookup(store, key);
    const PropertyValue* value = property ? &property->value() : nullptr;
    const bool is_buffer = value && value->kind() == ValueKind::Buffer;
    // data may be NULL when only the size is wanted. Otherwise it receives the bytes for a buffer,
    // "" for another kind, and null for an absent key or a NULL store.
    if (data)
        *data = is_buffer ? value->as_buffer().constData() : value ? "" : nullptr;
    // Another kind and an absent key both return 0, so only *data tells them apart.
    return is_buffer ? value->as_buffer().size() : 0;
}

LUMA_API void luma_store_set_string(luma_store* store, const char* key, const char* value)
{
    // A NULL value is stored as an empty string and is never handed to QByteArray as a null
    // pointer.
    write(store, key, PropertyValue::string(QByteArray(value ? value : "")));
}

LUMA_API void luma_store_set_bool(luma_store* store, const char* key, bool value)
{
    write(store, key, PropertyValue::boolean(value));
}

LUMA_API void luma_store_set_int(luma_store* store, const char* key, int32_t value)
{
    write(store, key, PropertyValue::integer(value));
}

LUMA_API void luma_store_set_float(luma_store* store, const char* key, double value)
{
    write(store, key, PropertyValue::floating(value));
}

LUMA_API void luma_store_set_vec2(luma_store* store, const char* key, luma_vec2 value)
{
    write(store, key, PropertyValue::vec2({value.x, value.y}));
}

LUMA_API void luma_store_set_vec3(luma_store* store, const char* key, luma_vec3 value)
{
    write(store, key, PropertyValue::vec3({value.x, value.y, value.z}));
}

LUMA_API void luma_store_set_buffer(luma_store* store, const char* key, const char* data,
                                    int32_t size)
{
    // A NULL data gives length 0 whatever the size. A negative size measures up to the first NUL,
    // so "abc" with -1 gives 3. Otherwise the size is taken as given, so "abc" with 2 keeps "ab".
    const qsizetype length = !data ? 0 : size < 0 ? qsizetype(std::strlen(data)) : size;
    // When data is NULL, "" stands in with length 0, so an empty buffer is stored rather than
    // dereferencing null.
    write(store, key, PropertyValue::buffer(QByteArray(data ? data : "", length)));
}

} // extern "C"
