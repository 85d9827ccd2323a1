/*
 * Turns the installed plugins into component records, runs an UpdateLoader over them, and builds
 * the graph from the records that loaded, together with the versions the user ignored. The update
 * window and install_updates then work on that graph. Each call to load replaces the loader and
 * clears the graph and failures; loaded collects the results when the loader finishes.
 * install_plugin first runs a PluginInstaller, then loads the installed components together with
 * the new record.
 */
#include "update_manager.h"

#include "ignored_versions.h"
#include "plugin_installer.h"
#include "trust_store.h"
#include "update_loader.h"
#include "update_window.h"

#include "pluginhost/plugin_list.h"

#include <QSettings>

namespace luma::updater {

UpdateManager::UpdateManager(const pluginhost::PluginList& plugins, QSettings& settings, QObject* parent)
    : widgets::UpdateManager(parent), plugins_(plugins), settings_(settings)
{
}

UpdateManager::~UpdateManager() = default;

void UpdateManager::check(State checking)
{
    // The state is set before load because the loader may finish inside start, and loaded then
    // sets idle or updates_available; in the other order the checking state would overwrite that
    // result.
    set_state(checking);
    load(installed_components());
}

std::vector<ComponentRecord> UpdateManager::installed_components() const
{
    std::vector<ComponentRecord> records;
    for (const auto& plugin : plugins_.plugins()) {
        ComponentRecord record;
        record.id = plugin->info.id;
        record.name = plugin->info.name;
        record.current_version = plugin->info.version;
        // install_dir holds UTF-8 bytes. base_path later decides whether the folder can be
        // written.
        record.base_path = QString::fromUtf8(plugin->install_dir);
        record.manifest_url = plugin->info.update_url;
        record.icon = plugin->info.icon;
        records.push_back(std::move(record));
    }
    return records;
}

void UpdateManager::load(std::vector<ComponentRecord> records)
{
    graph_.clear();
    failures_.clear();
    // Assigning a new loader destroys any previous one. program_keys is read at this point, so a
    // change to it affects the next check.
    loader_ = std::make_unique<UpdateLoader>(std::move(records), program_keys, settings_);
    connect(loader_.get(), &UpdateLoader::finished, this, &UpdateManager::loaded);
    loader_->start();
}

void UpdateManager::loaded()
{
    failures_ = loader_->failures();
    staying_.clear();
    // prepare_graph gets the loaded records and the ignored versions and fills staying_ with the
    // components that stay; the window's toggle later re-resolves the graph against staying_.
    graph_ = prepare_graph(loader_->take_loaded(), read_ignored_versions(settings_), &staying_);
    // loaded runs inside the loader's own finished emission, so the loader is released and deleted
    // later rather than destroyed while it is still emitting.
    loader_.release()->deleteLater();
    // Only a check that offers nothing tells the window why a manifest was missing; with
    // updates to offer, the window shows what there is.
    if (graph_.empty())
        set_failure(failures_.join('\n'));
    // A graph with nothing in it ends the check idle; otherwise the window has updates to show.
    set_state(graph_.empty() ? idle : updates_available);
}

bool UpdateManager::has_updates() const
{
    return updater::has_updates(graph_);
}

void UpdateManager::record_skipped_versions()
{
    updater::record_skipped_versions(settings_, graph_);
}

bool UpdateManager::install_updates()
{
    // Any nonzero result from the hand-off counts as failure, and then no key is pinned.
    if (updater::install_updates(graph_, handoff_paths, program_keys) != 0)
        return false;
    // A new plugin's maker is known by the key that signed what the user accepted.
    for (const GraphNode& node : graph_) {
        // A null current version marks a component that is not installed yet, such as one added by
        // install_plugin. Skipped nodes and nodes that will not update pin nothing.
        if (node.status == NodeStatus::will_update && !node.skip && node.record.current_version.isNull())
            pin_key(settings_, node.record.id, node.record.signing_key);
    }
    return true;
}

std::unique_ptr<QDialog> UpdateManager::make_update_window(QWidget* parent)
{
    if (graph_.empty())
        return nullptr;
    return std::make_unique<UpdateWindow>(parent, *this, settings_);
}

void UpdateManager::install_plugin(const QByteArray& url)
{
    if (state() == checking_shown)
        return;
    graph_.clear();
    // Drops any check still running along with the old graph; that check's results are no longer
    // wanted.
    loader_.reset();
    set_state(checking_shown);
    installer_ = std::make_unique<PluginInstaller>();
    connect(installer_.get(), &PluginInstaller::failed, this, [this](const QString& reason) {
        failures_ = QStringList{reason};
        set_failure(reason);
        // Released and deleted later for the same reason as the loader: this lambda runs inside
        // the installer's own signal.
        installer_.release()->deleteLater();
        set_state(idle);
        emit install_plugin_errored();
    });
    connect(installer_.get(), &PluginInstaller::ready, this, [this] {
        ComponentRecord plugin = installer_->take_record();
        installer_.release()->deleteLater();
        std::vector<ComponentRecord> records = installed_components();
        // Removes any installed record with the same id, so the new record replaces it and the
        // check sees only one component with that id.
        std::erase_if(records, [&](const ComponentRecord& record) { return record.id == plugin.id; });
        records.push_back(std::move(plugin));
        load(std::move(records));
    });
    installer_->start(url);
}

} // namespace luma::updater
