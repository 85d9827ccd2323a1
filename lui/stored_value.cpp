/*
 * Reads a property's value as one kind, checking the kind before calling the matching accessor, so
 * no accessor runs on a value of another kind.
 */
#include "stored_value.h"

namespace luma::lui {

QByteArray stored_text(const model::Property& property)
{
    const model::PropertyValue& value = property.value();
    return value.kind() == model::ValueKind::String ? value.as_string() : QByteArray("");
}

int32_t stored_int(const model::Property& property)
{
    const model::PropertyValue& value = property.value();
    return value.kind() == model::ValueKind::Int ? value.as_int() : 0;
}

bool stored_bool(const model::Property& property)
{
    const model::PropertyValue& value = property.value();
    // A value of another kind reads as false, the same as a stored false.
    return value.kind() == model::ValueKind::Bool && value.as_bool();
}

double stored_float(const model::Property& property)
{
    const model::PropertyValue& value = property.value();
    return value.kind() == model::ValueKind::Float ? value.as_float() : 0.0;
}

model::Color stored_color(const model::Property& property)
{
    const model::PropertyValue& value = property.value();
    return value.kind() == model::ValueKind::Color ? value.as_color() : model::Color{};
}

QUuid stored_rack(const model::Property& property)
{
    const model::PropertyValue& value = property.value();
    // A value that is not a rack reads as the null id, which the rack field shows as row 0.
    return value.kind() == model::ValueKind::Rack ? value.as_rack() : QUuid();
}

} // namespace luma::lui
