// Session: the open project as the user's work: reading a project file, the project and its
// managers as a pair, the file it is linked to, whether it has unsaved changes, and keeping
// those in the recovery file when the program ends without asking. Main thread. Owns the
// project and its manager; the registry and the undo history must outlive it.
// Signals: before_project_changed just before the manager goes (its instances still run);
// project_changed once the new one is set up.
//
// Why one object: the window and the windowless run end the same way, so the rule of what
// an unsaved change is and where it goes lives here once.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace luma::engine {
class CommandManager;
class NodeRegistry;
class ProjectManager;
} // namespace luma::engine

namespace luma::model {
class Project;
}

namespace luma::base {

// A project file read into a new project, or why it could not be.
struct LoadedProject {
    std::unique_ptr<model::Project> project;
    int result = 0;  // a project::read_* result, or cannot_open
    QString error;   // the system's text when the file did not open

    static constexpr int cannot_open = -1;
    // Not a project file at all (as opposed to one of another format version).
    bool is_invalid() const;
};

LoadedProject load_project_file(const QString& path);

class Session : public QObject {
    Q_OBJECT
public:
    Session(const engine::NodeRegistry& registry, engine::CommandManager& commands,
            QObject* parent = nullptr);
    ~Session() override;

    engine::ProjectManager* project_manager() const { return manager_.get(); }
    const QString& linked_file() const { return linked_file_; }
    bool is_modified() const { return modified_; }

    // Replaces the project (the old instances go first: a node may hold something only one
    // instance can, a port or a device) and forgets the undo history.
    void set_project(std::unique_ptr<model::Project> project, const QString& path);
    // Opens the project at path; the loaded result tells why not when it stayed.
    LoadedProject open(const QString& path);
    // Writes the unsaved changes to the recovery file of the linked file; nothing when there
    // are none. False when they could not be written (logged).
    bool keep_unsaved_changes() const;

signals:
    void before_project_changed();
    void project_changed();

private:
    const engine::NodeRegistry& registry_;
    engine::CommandManager& commands_;
    std::unique_ptr<model::Project> project_;
    std::unique_ptr<engine::ProjectManager> manager_;
    QString linked_file_;
    bool modified_ = false;
};

} // namespace luma::base
