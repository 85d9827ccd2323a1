// Stored property values as the remote-control protocol shows and takes them. Pure
// functions; any thread.
//
// string: a string; bool; int and float: numbers; vec2 {x,y}; vec3 {x,y,z}; color
// {red,green,blue}; rack: the rack's id, or null; buffer: base64 (shown only); none: null.
#pragma once

#include "model/property_value.h"

#include <QJsonValue>

#include <optional>

namespace luma::remote {

QJsonValue to_json(const model::PropertyValue& value);
// value read as a value of kind; nothing when it does not fit the kind (a wrong type, an
// int out of range or with a fraction, a buffer or none, which cannot be set).
std::optional<model::PropertyValue> from_json(model::ValueKind kind, const QJsonValue& value);

} // namespace luma::remote
