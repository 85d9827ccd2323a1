// Decoding of the icon records plugins pass in. Main thread.
#pragma once

#include "luma.h"

#include <QIcon>

namespace luma::engine {

// The icon held by record, or fallback when record is NULL. Undecodable bytes give an
// empty icon. Needs a QGuiApplication; without one (tools, benchmarks) the icon is empty.
QIcon decode_icon(const luma_icon* record, const QIcon& fallback = {});

} // namespace luma::engine
