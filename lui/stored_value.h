// The value of a property read as the kind a field stores; a value of another kind reads as
// the kind's zero ("" for texts, black for colours, the null id for racks). Main thread.
#pragma once

#include "model/property.h"

#include <QUuid>

namespace luma::lui {

QByteArray stored_text(const model::Property& property);
int32_t stored_int(const model::Property& property);
bool stored_bool(const model::Property& property);
double stored_float(const model::Property& property);
model::Color stored_color(const model::Property& property);
QUuid stored_rack(const model::Property& property);

} // namespace luma::lui
