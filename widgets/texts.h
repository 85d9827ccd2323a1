// The executable's own translated texts for the windows. Main thread.
#pragma once

#include <QStringList>

namespace luma::widgets {

// The translation of key in the application's language (the key itself when missing).
QString tr_text(const char* key);
// The translation of a key with ".%1", ".%2"… arguments, filled in order.
QString tr_args(const char* key, const QStringList& args);

} // namespace luma::widgets
