// UpdateManager: the updater as the rest of the program sees it: its state, a check of every
// component, the resulting graph, the hand-off of the chosen updates, and plugin
// installation. Main thread. Borrows the plugin list and the settings; owns the loader, the
// last graph and the plugin installer.
// Signals: state_changed after every change of state; install_plugin_errored when a plugin
// installation failed (after the state went back to idle).
#pragma once

#include "graph.h"
#include "handoff.h"

#include <QObject>

#include <memory>

class QSettings;

namespace luma::pluginhost {
class PluginList;
}

namespace luma::updater {

class PluginInstaller;
class UpdateLoader;

class UpdateManager : public QObject {
    Q_OBJECT
public:
    enum State : unsigned {
        idle = 0,
        checking_in_background = 1,
        checking_shown = 2,
        updates_available = 3,
    };

    UpdateManager(const pluginhost::PluginList& plugins, QSettings& settings, QObject* parent = nullptr);
    ~UpdateManager() override;

    State state() const { return state_; }
    void set_state(State state);
    // Fetches every component's manifest in the given checking state.
    void check(State checking);
    // Installs the plugin whose manifest is at url (UTF-8): its record joins a normal check.
    void install_plugin(const QByteArray& url);

    Graph& graph() { return graph_; }
    bool has_updates() const;
    void record_skipped_versions();
    // Hands what the graph will update to the update host; 0 on success, 1 on failure.
    int install();

    // The folders the hand-off uses; tests point them at their own.
    HandoffPaths handoff_paths = default_handoff_paths();

signals:
    void state_changed();
    void install_plugin_errored();

private:
    std::vector<ComponentRecord> installed_components() const;
    void load(std::vector<ComponentRecord> records);
    void loaded();

    const pluginhost::PluginList& plugins_;
    QSettings& settings_;
    State state_ = idle;
    std::unique_ptr<UpdateLoader> loader_;
    std::unique_ptr<PluginInstaller> installer_;
    Graph graph_;
};

} // namespace luma::updater
