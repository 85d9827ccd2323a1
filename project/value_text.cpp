/*
 * Converts property values to and from the text bodies used in documents, and value kinds to and
 * from their type-attribute names. value_to_text writes each kind in a form value_from_text
 * accepts for the same kind: numbers with up to six significant digits, vectors and colors as
 * comma-separated numbers, buffers as base64 and racks as a UUID without braces. Parsing returns
 * nullopt on malformed text for the bool, int, float, vector, color and buffer kinds. The none,
 * string and rack kinds always produce a value.
 */
#include "value_text.h"

#include <QStringList>

#include <array>

namespace luma::project {

using model::PropertyValue;
using model::ValueKind;

namespace {

// Indexed by the integer value of ValueKind, so entry i names ValueKind(i); both kind_from_name
// and kind_name depend on this order matching the enum.
constexpr std::array<const char16_t*, 10> kind_names = {
    u"", u"string", u"bool", u"int", u"float", u"vec2", u"vec3", u"color", u"buffer", u"rack",
};

QString number_text(double value)
{
    // Keeps at most six significant digits, so the text can be less precise than the stored
    // double: 0.1234567 becomes "0.123457" and 1234567 becomes "1.23457e+06".
    return QString::number(value, 'g', 6);
}

QString numbers_text(std::initializer_list<double> values)
{
    QStringList parts;
    for (double value : values)
        parts << number_text(value);
    // Vec2 {1.5, 2} joins to "1.5,2" with no spaces, the shape parse_numbers splits again on
    // commas.
    return parts.join(u',');
}

// Exactly count comma-separated floats (empty parts count, and fail).
std::optional<std::array<double, 3>> parse_numbers(const QString& text, qsizetype count)
{
    const QStringList parts = text.split(u',', Qt::KeepEmptyParts);
    if (parts.size() != count)
        return std::nullopt;
    // Sized for the largest caller (three numbers), so count must not exceed 3; with count 2 the
    // third entry stays zero and is never read.
    std::array<double, 3> numbers{};
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        numbers[size_t(i)] = parts[i].toDouble(&ok);
        // Any part that fails stops the whole parse: "1,x,3" yields nullopt even though the first
        // number was read.
        if (!ok)
            return std::nullopt;
    }
    return numbers;
}

} // namespace

std::optional<ValueKind> kind_from_name(QStringView name)
{
    for (size_t i = 0; i < kind_names.size(); ++i) {
        // The index of the first matching name becomes the enum value.
        if (name == QStringView(kind_names[i]))
            return ValueKind(i);
    }
    return std::nullopt;
}

QString kind_name(ValueKind kind)
{
    const auto index = size_t(kind);
    // An integer cast into ValueKind beyond the table gives an empty string, the same text as the
    // none kind.
    return index < kind_names.size() ? QString::fromUtf16(kind_names[index]) : QString();
}

QString value_to_text(const PropertyValue& value)
{
    switch (value.kind()) {
    case ValueKind::None: return {};
    case ValueKind::String: return QString::fromUtf8(value.as_string());
    case ValueKind::Bool: return value.as_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case ValueKind::Int: return QString::number(value.as_int());
    case ValueKind::Float: return number_text(value.as_float());
    case ValueKind::Vec2: return numbers_text({value.as_vec2().x, value.as_vec2().y});
    case ValueKind::Vec3: {
        const auto v = value.as_vec3();
        return numbers_text({v.x, v.y, v.z});
    }
    case ValueKind::Color: {
        const auto c = value.as_color();
        return numbers_text({c.red, c.green, c.blue});
    }
    // Latin-1 is enough because base64 output is plain ASCII.
    case ValueKind::Buffer: return QString::fromLatin1(value.as_buffer().toBase64());
    case ValueKind::Rack: return value.as_rack().toString(QUuid::WithoutBraces);
    }
    // Reached only when kind() returns a value outside the listed enumerators.
    return {};
}

std::optional<PropertyValue> value_from_text(ValueKind kind, const QString& text)
{
    bool ok = false;
    switch (kind) {
    case ValueKind::None: return PropertyValue();
    case ValueKind::String: return PropertyValue::string(text.toUtf8());
    case ValueKind::Bool:
        // Only the exact lower-case words pass; "True" or "1" yields nullopt.
        if (text == u"true" || text == u"false")
            return PropertyValue::boolean(text == u"true");
        return std::nullopt;
    case ValueKind::Int: {
        // Base 10 rejects non-digits, "0x10", and values outside int range such as "3000000000".
        const int value = text.toInt(&ok, 10);
        return ok ? std::optional(PropertyValue::integer(value)) : std::nullopt;
    }
    case ValueKind::Float: {
        const double value = text.toDouble(&ok);
        return ok ? std::optional(PropertyValue::floating(value)) : std::nullopt;
    }
    case ValueKind::Vec2:
        if (auto n = parse_numbers(text, 2))
            return PropertyValue::vec2({(*n)[0], (*n)[1]});
        return std::nullopt;
    case ValueKind::Vec3:
        if (auto n = parse_numbers(text, 3))
            return PropertyValue::vec3({(*n)[0], (*n)[1], (*n)[2]});
        return std::nullopt;
    case ValueKind::Color:
        if (auto n = parse_numbers(text, 3))
            return PropertyValue::color({(*n)[0], (*n)[1], (*n)[2]});
        return std::nullopt;
    case ValueKind::Buffer: {
        // AbortOnBase64DecodingErrors turns malformed input into an empty result instead of partly
        // decoded bytes.
        const auto decoded = QByteArray::fromBase64Encoding(
            text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional(PropertyValue::buffer(*decoded)) : std::nullopt;
    }
    // This case never yields nullopt: text that is not a UUID becomes a rack value holding the
    // null QUuid.
    case ValueKind::Rack: return PropertyValue::rack(QUuid::fromString(text));
    }
    return std::nullopt;
}

} // namespace luma::project
