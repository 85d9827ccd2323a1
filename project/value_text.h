// The text forms of property values in documents. Pure functions.
#pragma once

#include "model/property_value.h"

#include <QString>
#include <optional>

namespace luma::project {

// The kind named by a "type" attribute ("" for none); nullopt for an unknown name.
std::optional<model::ValueKind> kind_from_name(QStringView name);
QString kind_name(model::ValueKind kind);

QString value_to_text(const model::PropertyValue& value);
// nullopt when text is not a valid body for kind.
std::optional<model::PropertyValue> value_from_text(model::ValueKind kind, const QString& text);

} // namespace luma::project
