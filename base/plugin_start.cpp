#include "plugin_start.h"

#include "app_preferences.h"

#include "engine/node_registry.h"
#include "locale/locale_list.h"
#include "lui/page.h"
#include "nodes/builtin_nodes.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/discover.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_list.h"

#include <QSysInfo>

namespace luma::base {

namespace {

constexpr const char* banner = "Lumawell " LUMA_VERSION " (64-bit)";

// Every component with a preferences page gets its page now, so that the first pass (which
// gives missing values their defaults) runs before the first confirmation. The page has no
// widgets until a window shows it.
void attach_preference_pages(const pluginhost::PluginList& plugins)
{
    for (const auto& plugin : plugins.plugins()) {
        if (plugin->entry_points.preferences.build)
            lui::attach_collection_page(plugin->preferences->surface(), plugin->preferences->commands());
    }
}

} // namespace

void log_banner()
{
    qInfo("%s on %s with LumaSDK v%i", banner, qUtf8Printable(QSysInfo::prettyProductName()),
          LUMA_SDK_VERSION);
    // The toolkit this build was compiled against, not a fixed text.
    qInfo("Compiled on Qt %s, running on Qt %s", QT_VERSION_STR, qVersion());
}

StartedPlugins::StartedPlugins() = default;
StartedPlugins::StartedPlugins(StartedPlugins&&) noexcept = default;
StartedPlugins::~StartedPlugins() = default;

StartedPlugins start_plugins(const QIcon& icon)
{
    StartedPlugins started;
    started.locales = std::make_unique<locale::LocaleList>(
        locale::LocaleList::read(pluginhost::install_dir() + QStringLiteral("/locale.ini")));
    started.plugins = std::make_unique<pluginhost::PluginList>();
    started.registry = std::make_unique<engine::NodeRegistry>();
    pluginhost::EntryPoints own;
    own.preferences = app_preference_callbacks(*started.locales, started.plugins.get());
    own.load = nodes::load_builtin_nodes;
    started.plugins->add(pluginhost::make_host_plugin(own, icon));
    pluginhost::find_plugins(*started.plugins);
    attach_preference_pages(*started.plugins);
    started.plugins->initialize_all(*started.registry);
    return started;
}

} // namespace luma::base
