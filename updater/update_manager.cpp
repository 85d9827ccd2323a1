#include "update_manager.h"

#include "ignored_versions.h"
#include "plugin_installer.h"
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
    loader_ = std::make_unique<UpdateLoader>(std::move(records));
    connect(loader_.get(), &UpdateLoader::finished, this, &UpdateManager::loaded);
    loader_->start();
}

void UpdateManager::loaded()
{
    graph_ = prepare_graph(loader_->take_loaded(), read_ignored_versions(settings_));
    // Only a check that offers nothing tells why a manifest was missing; with updates to
    // offer, the window shows what there is.
    if (graph_.empty())
        set_failure(loader_->failures().join('\n'));
    loader_.release()->deleteLater();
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
    return updater::install_updates(graph_, handoff_paths) == 0;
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
    loader_.reset();
    set_state(checking_shown);
    installer_ = std::make_unique<PluginInstaller>();
    connect(installer_.get(), &PluginInstaller::failed, this, [this](const QString& reason) {
        installer_.release()->deleteLater();
        set_failure(reason);
        set_state(idle);
        emit install_plugin_errored();
    });
    connect(installer_.get(), &PluginInstaller::ready, this, [this] {
        ComponentRecord plugin = installer_->take_record();
        installer_.release()->deleteLater();
        std::vector<ComponentRecord> records = installed_components();
        std::erase_if(records, [&](const ComponentRecord& record) { return record.id == plugin.id; });
        records.push_back(std::move(plugin));
        load(std::move(records));
    });
    installer_->start(url);
}

} // namespace luma::updater
