// The start every run shares, window or not: the banner in the log, then the plugins (the
// program's own first, with the built-in nodes and the application preferences) found,
// their preferences read and initialised into a node registry. Main thread.
#pragma once

#include <QIcon>

#include <memory>

namespace luma::engine {
class NodeRegistry;
}

namespace luma::locale {
class LocaleList;
}

namespace luma::pluginhost {
class PluginList;
}

namespace luma::base {

// Members go in reverse order: the registry before the plugins, the language list (which the
// preferences page reads) last.
struct StartedPlugins {
    StartedPlugins();
    StartedPlugins(StartedPlugins&&) noexcept;
    ~StartedPlugins();

    std::unique_ptr<locale::LocaleList> locales;
    std::unique_ptr<pluginhost::PluginList> plugins;
    std::unique_ptr<engine::NodeRegistry> registry;
};

// Logs the program's version, the system and the toolkit's versions.
void log_banner();
// icon: the program's own plugin's icon (none without a window).
StartedPlugins start_plugins(const QIcon& icon);

} // namespace luma::base
