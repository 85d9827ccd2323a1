// App: the running program once the plugins are ready: the settings, the undo history, the
// open project with its managers, and the main window. Main thread. One instance, made after
// the plugins are initialised and destroyed right after the event loop returns.
#pragma once

#include <QObject>
#include <QSettings>

#include <memory>

class QMainWindow;

namespace luma::engine {
class CommandManager;
class NodeRegistry;
class ProjectManager;
} // namespace luma::engine

namespace luma::model {
class Project;
}

namespace luma::app {

class App : public QObject {
    Q_OBJECT
public:
    // Reopens the last project (silently starting an empty one when that fails, leaving
    // "LastOpenPath" as it is) and restores the window.
    App(engine::NodeRegistry& registry, const QString& settings_path, QObject* parent = nullptr);
    ~App() override;

    QMainWindow& main_window() const;
    model::Project& project() const;
    engine::ProjectManager& project_manager() const;
    QSettings& settings() { return settings_; }

    // Replaces the project with the one in path; false (and nothing changed) when the file
    // cannot be read or parsed.
    bool open_project(const QString& path);
    void new_project();
    // Writes the window's geometry and state (shut-down, step 1).
    void save_window_state();

private:
    void set_project(std::unique_ptr<model::Project> project, const QString& path);
    void update_title();

    QSettings settings_;
    engine::NodeRegistry& registry_;
    std::unique_ptr<engine::CommandManager> commands_;
    std::unique_ptr<model::Project> project_;
    std::unique_ptr<engine::ProjectManager> project_manager_;
    QString project_path_;
    std::unique_ptr<QMainWindow> window_;
};

} // namespace luma::app
