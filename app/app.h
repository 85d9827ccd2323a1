// App: the running program once the plugins are ready: the settings, the undo history, the
// update manager, the open project with its managers, the main window's view model and the
// main window, and the remote-control server. Main thread. One instance, made after the plugins are initialised and
// destroyed right after the event loop returns; owns all of the above, the project through
// its session, which replaces the project and its manager as a pair.
//
// Every way out goes through it: the window's close and the Quit entries ask about unsaved
// changes; a termination signal or a quit request from outside asks nothing and keeps them in
// the recovery file instead, which the next start offers to open. Closing the last visible
// window (a plugin's box while the main window sits in the notification area) ends nothing.
// Plugins' messages are shown over the main window while it lives.
#pragma once

#include <QObject>
#include <QSettings>

#include <memory>

namespace luma::base {
class Session;
}

namespace luma::engine {
class CommandManager;
class NodeRegistry;
class ProjectManager;
} // namespace luma::engine

namespace luma::model {
class Project;
}

namespace luma::pluginhost {
class PluginList;
}

namespace luma::remote {
class Server;
}

namespace luma::widgets {
class LumaMainWindow;
class MainWindowViewModel;
class UpdateManager;
} // namespace luma::widgets

namespace luma::app {

class SessionEndRequest;

class App : public QObject {
    Q_OBJECT
public:
    // Reopens the last project and its selection, then restores the window. Unsaved changes
    // that the last run kept are offered first. A reopen that fails, or that a previous start
    // did not survive, leaves an empty project and one line in the status bar naming the file
    // and the reason.
    App(engine::NodeRegistry& registry, const pluginhost::PluginList& plugins,
        const QString& settings_path, QObject* parent = nullptr);
    ~App() override;

    widgets::LumaMainWindow& main_window() const { return *window_; }
    widgets::MainWindowViewModel& view_model() const { return *view_model_; }
    model::Project& project() const;
    engine::ProjectManager& project_manager() const;
    engine::CommandManager& commands() const { return *commands_; }
    QSettings& settings() { return settings_; }
    // The remote-control server, kept in step with the preferences and the open project.
    remote::Server& remote() const { return *remote_; }

    // Replaces the project with the one in path, or shows why it cannot (offering the newest
    // numbered backup of an invalid file); false when the project stayed.
    bool open_project(const QString& path);
    void new_project();
    // Writes the window's geometry and splitter state (shut-down, step 1).
    void save_window_state();
    // Log-off: offers to save, and stops the log-off when the user cancels.
    void commit_data(SessionEndRequest& request);

private:
    void set_project(std::unique_ptr<model::Project> project, const QString& path);
    void reopen_last_project();
    void start_remote();
    // Opens the backup's contents linked to path, marked modified; false when it failed.
    bool open_backup(const QString& path, const QString& backup);
    void remember_selection(const char* key, const QUuid& id);
    // Offers the unsaved changes of last (empty: a project never saved) that the last run
    // kept; true when the user took them and they opened. The file goes once the user decided.
    bool offer_recovery(const QString& last);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QSettings settings_;
    std::unique_ptr<engine::CommandManager> commands_;
    std::unique_ptr<widgets::UpdateManager> updates_;
    std::unique_ptr<base::Session> session_;
    std::unique_ptr<widgets::MainWindowViewModel> view_model_;
    std::unique_ptr<widgets::LumaMainWindow> window_;
    std::unique_ptr<remote::Server> remote_;
};

} // namespace luma::app
