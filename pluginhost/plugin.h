// Plugin: the host's record of one component (the object behind luma_plugin): its folders,
// its description, its entry points, its preferences and its library. Main thread. Owned by
// the plugin list; owns its preferences and library. Destroying a record unloads it.
#pragma once

#include "plugin_preferences.h"

#include "engine/plugin_info.h"
#include "locale/component_locale.h"
#include "luma.h"

#include <QByteArray>
#include <QLibrary>

#include <memory>

namespace luma::pluginhost {

// The optional entry points of a component, in the order they are resolved; each may be null.
struct EntryPoints {
    engine::PreferenceCallbacks preferences;
    int32_t (*load)(luma_load* load) = nullptr;
    void (*postload)() = nullptr;
    void (*unload)() = nullptr;
};

class Plugin {
public:
    // A record for the component id installed in install_dir; its data folder follows from
    // the id, which an accepted component's description repeats.
    Plugin(const QString& id, const QString& install_dir);
    // When lplugin_load was called: saves the preferences and calls lplugin_unload. Then
    // unloads the library, if any.
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Takes the component's description and entry points, and makes its preferences.
    void accept(engine::PluginInfo described, const EntryPoints& entry);

    // The component's texts from its "locale" folder, read when first needed.
    locale::ComponentLocale& texts();

    QByteArray install_dir; // UTF-8, handed out borrowed
    QByteArray data_dir;    // UTF-8, handed out borrowed
    engine::PluginInfo info;
    EntryPoints entry_points;
    std::unique_ptr<engine::PluginPreferences> preferences;
    std::unique_ptr<QLibrary> library; // none for the executable's own record
    bool load_called = false;

private:
    std::unique_ptr<locale::ComponentLocale> texts_;
};

inline Plugin* from_handle(luma_plugin* plugin)
{
    return reinterpret_cast<Plugin*>(plugin);
}

inline luma_plugin* to_handle(Plugin* plugin)
{
    return reinterpret_cast<luma_plugin*>(plugin);
}

} // namespace luma::pluginhost
