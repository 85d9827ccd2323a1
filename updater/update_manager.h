// UpdateManager: the updater behind the main window's update manager: a check of every
// component, the resulting graph and its update window, the hand-off of the chosen updates,
// and plugin installation. Main thread. Borrows the plugin list and the settings; owns the
// loader, the last graph and the plugin installer. Its state and signals are the main
// window's (widgets::UpdateManager).
#pragma once

#include "graph.h"
#include "handoff.h"

#include "widgets/update_manager.h"

#include <memory>

class QSettings;

namespace luma::pluginhost {
class PluginList;
}

namespace luma::updater {

class PluginInstaller;
class UpdateLoader;

class UpdateManager : public widgets::UpdateManager {
    Q_OBJECT
public:
    UpdateManager(const pluginhost::PluginList& plugins, QSettings& settings, QObject* parent = nullptr);
    ~UpdateManager() override;

    // Fetches every component's manifest in the given checking state.
    void check(State checking) override;
    std::unique_ptr<QDialog> make_update_window(QWidget* parent) override;
    void record_skipped_versions() override;
    bool has_updates() const override;
    // Hands what the graph will update to the update host.
    bool install_updates() override;
    // Installs the plugin whose manifest is at url (UTF-8): its record joins a normal check;
    // ignored while a shown check runs.
    void install_plugin(const QByteArray& url) override;

    Graph& graph() { return graph_; }
    // The components of the last check that stay at their installed version.
    const Graph& staying() const { return staying_; }
    // Why the last check left components out, or why the last plugin installation failed:
    // lines in words for the user, empty when nothing failed.
    const QStringList& failures() const { return failures_; }

    // The folders the hand-off uses; tests point them at their own.
    HandoffPaths handoff_paths = default_handoff_paths();
    // The keys trusted to sign the program's own manifest; tests add the ones they sign with.
    QList<PublicKey> program_keys = compiled_update_keys();

private:
    std::vector<ComponentRecord> installed_components() const;
    void load(std::vector<ComponentRecord> records);
    void loaded();

    const pluginhost::PluginList& plugins_;
    QSettings& settings_;
    std::unique_ptr<UpdateLoader> loader_;
    std::unique_ptr<PluginInstaller> installer_;
    Graph graph_;
    Graph staying_;
    QStringList failures_;
};

} // namespace luma::updater
