/*
 * Maps stored property values to JSON for remote-control responses and reads JSON back into a
 * value of a given kind when a property is set. to_json covers every kind. from_json takes the
 * kind from the property being set and accepts only a JSON shape that matches it, rejecting buffer
 * and none. Vectors and colors travel as objects with named number fields, read through one
 * template, and racks as an id string or null.
 */
#include "property_json.h"

#include <QJsonObject>

#include <array>
#include <cmath>
#include <limits>

namespace luma::remote {

namespace {

// The numbers under names of object, in that order; nothing when one is missing or is not
// a number.
template <size_t N>
std::optional<std::array<double, N>> numbers(const QJsonValue& value, const char* const (&names)[N])
{
    // A non-object such as the array [1,2] fails at once.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::array<double, N> read{};
    for (size_t i = 0; i < N; ++i) {
        // Fields beyond the listed names are ignored: {"x":1,"y":2,"z":3} reads as vec2 {1,2}.
        const QJsonValue field = object.value(QLatin1String(names[i]));
        // A numeric string such as "1" is refused.
        if (!field.isDouble())
            return std::nullopt;
        read[i] = field.toDouble();
    }
    return read;
}

constexpr const char* vec2_names[] = {"x", "y"};
constexpr const char* vec3_names[] = {"x", "y", "z"};
constexpr const char* color_names[] = {"red", "green", "blue"};

std::optional<model::PropertyValue> integer(const QJsonValue& value)
{
    const double number = value.toDouble(std::nan(""));
    // Accepts only whole numbers within int32: 3.0 passes, 3.5 fails the trunc test, and
    // 2147483648 or infinity fail the upper bound.
    if (!value.isDouble() || std::trunc(number) != number
        || number < std::numeric_limits<int32_t>::min()
        || number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return model::PropertyValue::integer(int32_t(number));
}

std::optional<model::PropertyValue> rack(const QJsonValue& value)
{
    // JSON null means no rack and maps to the null QUuid, the reverse of to_json.
    if (value.isNull())
        return model::PropertyValue::rack({});
    // A non-string gives empty text and so a null id, refused below along with malformed strings.
    const QUuid id = QUuid::fromString(value.toString());
    if (id.isNull())
        return std::nullopt;
    return model::PropertyValue::rack(id);
}

} // namespace

QJsonValue to_json(const model::PropertyValue& value)
{
    using model::ValueKind;
    switch (value.kind()) {
    case ValueKind::None:
        return QJsonValue::Null;
    case ValueKind::String:
        return QString::fromUtf8(value.as_string());
    case ValueKind::Bool:
        return value.as_bool();
    case ValueKind::Int:
        return value.as_int();
    case ValueKind::Float:
        return value.as_float();
    case ValueKind::Vec2:
        return QJsonObject{{"x", value.as_vec2().x}, {"y", value.as_vec2().y}};
    case ValueKind::Vec3:
        return QJsonObject{{"x", value.as_vec3().x}, {"y", value.as_vec3().y}, {"z", value.as_vec3().z}};
    case ValueKind::Color:
        return QJsonObject{{"red", value.as_color().red},
                           {"green", value.as_color().green},
                           {"blue", value.as_color().blue}};
    case ValueKind::Buffer:
        // Shown as base64 only; from_json has no way to read a buffer back.
        return QString::fromLatin1(value.as_buffer().toBase64());
    case ValueKind::Rack:
        // A null rack id shows as JSON null, which rack() reads back as the null id.
        return value.as_rack().isNull() ? QJsonValue(QJsonValue::Null)
                                        : QJsonValue(value.as_rack().toString(QUuid::WithoutBraces));
    }
    // Reached only for kind values outside the listed enumerators.
    return QJsonValue::Null;
}

std::optional<model::PropertyValue> from_json(model::ValueKind kind, const QJsonValue& value)
{
    using model::PropertyValue;
    using model::ValueKind;
    switch (kind) {
    case ValueKind::String:
        if (value.isString())
            return PropertyValue::string(value.toString().toUtf8());
        break;
    case ValueKind::Bool:
        if (value.isBool())
            return PropertyValue::boolean(value.toBool());
        break;
    case ValueKind::Int:
        // integer and rack return their own optional, so these cases need no break.
        return integer(value);
    case ValueKind::Float:
        // isDouble holds for any JSON number, so 5 is accepted for a float property.
        if (value.isDouble())
            return PropertyValue::floating(value.toDouble());
        break;
    case ValueKind::Vec2:
        if (const auto read = numbers(value, vec2_names))
            return PropertyValue::vec2({(*read)[0], (*read)[1]});
        break;
    case ValueKind::Vec3:
        if (const auto read = numbers(value, vec3_names))
            return PropertyValue::vec3({(*read)[0], (*read)[1], (*read)[2]});
        break;
    case ValueKind::Color:
        if (const auto read = numbers(value, color_names))
            return PropertyValue::color({(*read)[0], (*read)[1], (*read)[2]});
        break;
    case ValueKind::Rack:
        return rack(value);
    case ValueKind::None:
    // Neither kind can be set remotely, so both fall through to nullopt.
    case ValueKind::Buffer:
        break;
    }
    return std::nullopt;
}

} // namespace luma::remote
