// The executable's translated texts for the field widgets ("Hotkey.Clear"…). Main thread.
#pragma once

#include <QString>

namespace luma::lui {

// The translation of key in the executable's own locale. Defined by the plugin host
// (pluginhost/exports_lui.cpp), which owns the translations and links this library.
QString tr_text(const char* key);

} // namespace luma::lui
