/*
 * Reads project files into a LoadedProject and keeps the open project together with its
 * ProjectManager. modified_ is set by history changes and by plugin state changes, and cleared
 * only when set_project installs a project. keep_unsaved_changes writes the current document to
 * the linked file's recovery file.
 */
#include "session.h"

#include "project_save.h"

#include "engine/command_manager.h"
#include "engine/project_manager.h"
#include "lui/page.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "project/project_file.h"

#include <QFile>

namespace luma::base {

bool LoadedProject::is_invalid() const
{
    // cannot_open and the other read results are not invalid in this sense.
    return result == project::read_malformed || result == project::read_unloadable;
}

LoadedProject load_project_file(const QString& path)
{
    LoadedProject loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.result = LoadedProject::cannot_open;
        loaded.error = file.errorString();
        return loaded;
    }
    loaded.project = std::make_unique<model::Project>();
    model::IdMapper identity;
    // The project object is kept even when the read fails; callers go by result.
    loaded.result = project::read_project(file.readAll(), *loaded.project, identity);
    return loaded;
}

Session::Session(const engine::NodeRegistry& registry, engine::CommandManager& commands,
                 QObject* parent)
    : QObject(parent), registry_(registry), commands_(commands)
{
    // Undoing back to the start still leaves a redo, so the session stays modified. A history with
    // neither undo nor redo, such as an emptied one, does not set the flag.
    connect(&commands, &engine::CommandManager::changed, this, [this] {
        if (commands_.can_undo() || commands_.can_redo())
            modified_ = true;
    });
}

Session::~Session()
{
    // The manager was built over *project_, so it goes before the project.
    manager_.reset();
    project_.reset();
}

void Session::set_project(std::unique_ptr<model::Project> project, const QString& path)
{
    // Emitted while the old manager and its instances still run; the history is cleared before
    // they go.
    emit before_project_changed();
    commands_.clear();
    manager_.reset();
    project_ = std::move(project);
    manager_ = std::make_unique<engine::ProjectManager>(*project_, registry_, commands_);
    // Every node builds its page at once: that is how its instance learns its settings.
    lui::attach_node_pages(*manager_);
    // A plugin's own state (a linked device) is an edit without a command.
    connect(manager_.get(), &engine::ProjectManager::node_saved_state_changed, this,
            [this] { modified_ = true; });
    linked_file_ = path;
    // Cleared after the pages are attached, so a freshly set project counts as unmodified.
    modified_ = false;
    emit project_changed();
}

LoadedProject Session::open(const QString& path)
{
    LoadedProject loaded = load_project_file(path);
    // On any other result the current project and its linked file stay as they are.
    if (loaded.result == project::read_ok)
        set_project(std::move(loaded.project), path);
    return loaded;
}

bool Session::keep_unsaved_changes() const
{
    // True when there is nothing to keep, or no project.
    if (!modified_ || !manager_)
        return true;
    return write_recovery_file(
        linked_file_, project::project_document(*project_, &manager_->node_managers()));
}

} // namespace luma::base
