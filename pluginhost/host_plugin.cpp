// The executable is a plugin of its own: its record and its two exported entry points.
#include "host_plugin.h"

#include "app_paths.h"

#include "lui/texts.h"

namespace {
luma_plugin* host_handle = nullptr;
}

namespace luma::pluginhost {

luma_plugin* host_plugin_handle()
{
    return host_handle;
}

std::unique_ptr<Plugin> make_host_plugin(const EntryPoints& entry_points, const QIcon& icon)
{
    auto plugin = std::make_unique<Plugin>(QString::fromLatin1(host_plugin_id), install_dir());
    engine::PluginInfo info;
    info.id = QString::fromLatin1(host_plugin_id);
    info.name = QStringLiteral("Lumawell");
    info.version = QVersionNumber::fromString(QStringLiteral(LUMA_VERSION));
    info.author = QStringLiteral("Ostrand");
    // The fragment names the install method the updater takes from each manifest entry: this
    // build installs the Linux x86-64 payload.
    info.update_url =
        QStringLiteral("https://updates.lumawell.invalid/lumawell/manifest.json#linux-x86_64");
    info.icon = icon;
    plugin->accept(std::move(info), entry_points);
    lplugin_set_handle(to_handle(plugin.get()));
    // The field widgets' texts are the executable's own.
    lui::set_translator([](const char* key) {
        return QString::fromUtf8(luma_plugin_tr(host_plugin_handle(), key));
    });
    return plugin;
}

} // namespace luma::pluginhost

extern "C" {

LUMA_API int32_t lplugin_sdk_version(void)
{
    return LUMA_SDK_VERSION;
}

LUMA_API void lplugin_set_handle(luma_plugin* handle)
{
    host_handle = handle;
}

} // extern "C"
