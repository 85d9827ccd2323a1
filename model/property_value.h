// PropertyValue: the tagged value every node setting, preference and saved field holds.
// Plain value type, no thread affinity. The kind number is the variant index and is what
// project files store, so the order of the alternatives is fixed.
#pragma once

#include <QByteArray>
#include <QUuid>

#include <cstdint>
#include <variant>

namespace luma::model {

struct Vec2 {
    double x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

struct Color {
    double red = 0, green = 0, blue = 0;
    bool operator==(const Color&) const = default;
};

enum class ValueKind : uint32_t {
    None = 0,
    String = 1,
    Bool = 2,
    Int = 3,
    Float = 4,
    Vec2 = 5,
    Vec3 = 6,
    Color = 7,
    Buffer = 8,
    Rack = 9,
};

class PropertyValue {
    using Data = std::variant<std::monostate, QByteArray, bool, int32_t, double, Vec2, Vec3,
                              Color, QByteArray, QUuid>;

    template <ValueKind K, typename T>
    static PropertyValue make(T&& value)
    {
        PropertyValue v;
        v.data_.template emplace<size_t(K)>(std::forward<T>(value));
        return v;
    }

    template <ValueKind K>
    const std::variant_alternative_t<size_t(K), Data>& get() const
    {
        return std::get<size_t(K)>(data_);
    }

public:
    PropertyValue() = default;

    static PropertyValue string(QByteArray utf8) { return make<ValueKind::String>(std::move(utf8)); }
    static PropertyValue boolean(bool value) { return make<ValueKind::Bool>(value); }
    static PropertyValue integer(int32_t value) { return make<ValueKind::Int>(value); }
    static PropertyValue floating(double value) { return make<ValueKind::Float>(value); }
    static PropertyValue vec2(Vec2 value) { return make<ValueKind::Vec2>(value); }
    static PropertyValue vec3(Vec3 value) { return make<ValueKind::Vec3>(value); }
    static PropertyValue color(Color value) { return make<ValueKind::Color>(value); }
    static PropertyValue buffer(QByteArray bytes) { return make<ValueKind::Buffer>(std::move(bytes)); }
    static PropertyValue rack(QUuid id) { return make<ValueKind::Rack>(id); }

    ValueKind kind() const { return static_cast<ValueKind>(data_.index()); }

    // Each accessor requires the matching kind; callers check kind() first.
    const QByteArray& as_string() const { return get<ValueKind::String>(); }
    bool as_bool() const { return get<ValueKind::Bool>(); }
    int32_t as_int() const { return get<ValueKind::Int>(); }
    double as_float() const { return get<ValueKind::Float>(); }
    Vec2 as_vec2() const { return get<ValueKind::Vec2>(); }
    Vec3 as_vec3() const { return get<ValueKind::Vec3>(); }
    Color as_color() const { return get<ValueKind::Color>(); }
    const QByteArray& as_buffer() const { return get<ValueKind::Buffer>(); }
    QUuid as_rack() const { return get<ValueKind::Rack>(); }

    // Values differ when their kinds differ or their payloads do. Floating components use
    // exact equality, so a NaN anywhere makes two values differ.
    bool operator==(const PropertyValue&) const = default;

private:
    Data data_;
};

} // namespace luma::model
