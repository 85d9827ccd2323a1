// Plugin services: folders and preferences, answered from the plugin's record. A NULL handle
// gets empty folders and no store.
#include "plugin.h"

#include "engine/handles.h"

#include "luma.h"

using luma::engine::to_handle;
using luma::pluginhost::from_handle;
using luma::pluginhost::Plugin;

extern "C" {

LUMA_API const char* luma_plugin_get_install_dir(luma_plugin* plugin)
{
    return plugin ? from_handle(plugin)->install_dir.constData() : "";
}

LUMA_API const char* luma_plugin_get_data_dir(luma_plugin* plugin)
{
    return plugin ? from_handle(plugin)->data_dir.constData() : "";
}

LUMA_API luma_store* luma_plugin_preferences_store(luma_plugin* plugin)
{
    Plugin* record = from_handle(plugin);
    return record && record->preferences ? to_handle(&record->preferences->store()) : nullptr;
}

LUMA_API void luma_plugin_invalidate_preferences(luma_plugin* plugin)
{
    Plugin* record = from_handle(plugin);
    if (record && record->preferences)
        record->preferences->invalidate();
}

} // extern "C"
