/*
 * Holds the plugin records as owning pointers and runs start-up in three passes over them: every
 * preferences load, every load entry point, then every postload. A record whose load fails has its
 * pending registrations discarded and is then erased, which destroys it and unloads its library,
 * so the postload pass sees only the records that loaded.
 */
#include "plugin_list.h"

#include "engine/node_registry.h"

namespace luma::pluginhost {

PluginList::~PluginList()
{
    // Resetting each record in turn unloads them front to back, the order the header promises.
    for (std::unique_ptr<Plugin>& plugin : plugins_)
        plugin.reset();
}

void PluginList::add(std::unique_ptr<Plugin> plugin)
{
    for (const std::unique_ptr<Plugin>& listed : plugins_) {
        // The record listed first keeps the id; the newcomer is destroyed when its pointer goes
        // out of scope at the return.
        if (listed->info.id == plugin->info.id) {
            qWarning("Failed to load plugin at %s: a plugin with the ID %s already exists in %s",
                     plugin->install_dir.constData(), qUtf8Printable(plugin->info.id),
                     listed->install_dir.constData());
            return;
        }
    }
    plugins_.push_back(std::move(plugin));
}

void PluginList::initialize_all(engine::NodeRegistry& registry)
{
    qInfo("Initializing all plugins");

    qDebug("Initializing plugin preferences:");
    for (const std::unique_ptr<Plugin>& plugin : plugins_) {
        qDebug("  Initialize %s preferences", qUtf8Printable(plugin->info.id));
        plugin->preferences->load();
    }

    qDebug("Loading plugins:");
    // i advances only on success, because erasing moves the next record into slot i.
    for (size_t i = 0; i < plugins_.size();) {
        Plugin& plugin = *plugins_[i];
        qDebug("  Loading %s", qUtf8Printable(plugin.info.id));
        luma_load load = registry.start_load(plugin.info);
        load.find_text = [&plugin](const QByteArray& key) { return plugin.texts().find(key); };
        // Set before the call, so the destructor saves preferences and calls unload even for a
        // record whose load failed.
        plugin.load_called = true;
        // A record without a load entry point counts as loaded, as does one whose load returns 0.
        if (!plugin.entry_points.load || plugin.entry_points.load(&load) == 0) {
            registry.commit(load);
            ++i;
            continue;
        }
        qDebug("  Plugin failed to load.");
        // Dropped before the library goes, since the pending kinds point into it.
        registry.discard(load);
        // The record leaves the list here and is destroyed, with its library, when failed goes out
        // of scope at the end of this iteration.
        std::unique_ptr<Plugin> failed = std::move(plugins_[i]);
        plugins_.erase(plugins_.begin() + i);
    }

    qDebug("Calling postload on plugins:");
    for (const std::unique_ptr<Plugin>& plugin : plugins_) {
        qDebug("  Postload %s", qUtf8Printable(plugin->info.id));
        if (plugin->entry_points.postload)
            plugin->entry_points.postload();
    }
}

} // namespace luma::pluginhost
