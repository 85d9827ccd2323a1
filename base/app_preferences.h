// The application's own preferences page and its confirmation, given to the host's plugin
// record like any plugin's preference entry points. Main thread.
//
// "language" is a position in the sorted locale list while the page shows it and when it is
// confirmed, but a locale code in the file, so that adding a language keeps the user's choice.
// Absent, it defaults to the desktop's language. The first confirmation applies it to every
// component; a later choice takes effect at the next start, and the page says so.
#pragma once

#include "pluginhost/plugin_preferences.h"

#include <QLocale>

namespace luma::locale {
class LocaleList;
}

namespace luma::pluginhost {
class PluginList;
}

namespace luma::base {

// The page's callbacks, over the given locale list and the components whose texts follow the
// language (both must outlive them; plugins may be null: the application's texts only).
// Each call starts a run afresh: the next confirmation applies the language again.
engine::PreferenceCallbacks app_preference_callbacks(const locale::LocaleList& list,
                                                     const pluginhost::PluginList* plugins,
                                                     const QLocale& desktop = QLocale::system());

} // namespace luma::base
