// The application's own preferences page and its confirmation, given to the host's plugin
// record like any plugin's preference entry points. Main thread.
//
// "language" is a position in the sorted locale list while the page shows it and when it is
// confirmed, but a locale code in the file, so that adding a language keeps the user's choice.
#pragma once

#include "pluginhost/plugin_preferences.h"

namespace luma::locale {
class LocaleList;
}

namespace luma::app {

// The page's callbacks, over the given locale list (which must outlive them).
engine::PreferenceCallbacks app_preference_callbacks(const locale::LocaleList& list);

} // namespace luma::app
