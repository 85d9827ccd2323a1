// The executable's translated texts for the field widgets ("Hotkey.Clear"…). Main thread.
// The plugin host, which owns the translations, installs the translator when the executable's
// own plugin is made; until then a key is its own text.
#pragma once

#include <QString>

namespace luma::lui {

using Translator = QString (*)(const char* key);

void set_translator(Translator translator);
// The translation of key in the executable's own locale.
QString tr_text(const char* key);

} // namespace luma::lui
