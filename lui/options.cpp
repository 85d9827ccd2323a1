/*
 * Turns the C option arrays into texts and values and keeps a drop-down's stored value among its
 * options.
 */
#include "options.h"

namespace luma::lui {

Options Options::from(const char* const* options, const int32_t* values, int64_t count)
{
    Options result;
    // A null options array gives no options, whatever count says.
    for (int64_t i = 0; options && i < count; ++i) {
        result.texts << QString::fromUtf8(options[i] ? options[i] : "");
        result.values << (values ? values[i] : int32_t(i));
    }
    return result;
}

void apply_select_fallback(model::Property& property, const QList<int32_t>& values)
{
    const model::PropertyValue& value = property.value();
    if (value.kind() == model::ValueKind::Int && values.contains(value.as_int()))
        return;
    // E.g. values {3, -1, 5} with a stored 7 give -1, {3, 5} give 3, and none give -1.
    property.set(model::PropertyValue::integer(values.contains(-1) ? -1 : values.value(0, -1)));
}

} // namespace luma::lui
