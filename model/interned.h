// Interned texts: one shared copy of each property key and node kind id, which thousands of
// nodes of one kind repeat. Any thread. The copies live as long as the program; their number
// is that of the distinct texts ever interned.
#pragma once

#include <QString>

namespace luma::model {

// The shared copy of text; its address never changes.
const QString& interned(const QString& text);

} // namespace luma::model
