/*
 * Presents the current project's racks as an indexed list and turns each edit into a command run
 * through the command manager. set_project swaps projects in a fixed order. It emits the unload
 * pair and drops every connection in connections_, then emits the load pair around adopting the
 * new project and wiring its notifier, so listeners see a full reset on each change. Index queries
 * return empty values when there is no project or the index is out of range. Edits with no project
 * or no valid rack do nothing. Notifier positions arrive as size_t and leave as int rows.
 */
#include "racks_panel_view_model.h"


#include "base/rack_names.h"
#include "engine/command_manager.h"
#include "engine/compound_commands.h"
#include "engine/model_commands.h"
#include "engine/project_manager.h"
#include "engine/rack_manager.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "project/project_file.h"

#include <algorithm>

namespace luma::widgets {

RacksPanelViewModel::RacksPanelViewModel(engine::CommandManager& commands, QObject* parent)
    : QObject(parent), numbered_name(base::numbered_rack_name), commands_(commands)
{
}

RacksPanelViewModel::~RacksPanelViewModel() = default;

void RacksPanelViewModel::set_project(engine::ProjectManager* manager)
{
    model::Project* project = manager ? &manager->project() : nullptr;
    // Setting the same project again, null included, emits no reset.
    if (project == project_)
        return;
    // is_enabled_changed fires only when the panel goes between having a project and having none,
    // not on a swap between two projects.
    const bool was_enabled = is_enabled();
    emit before_racks_unloaded(rack_count());
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    // project_ is cleared before racks_unloaded, so a model ending its reset reads zero rows.
    project_ = nullptr;
    manager_ = nullptr;
    emit racks_unloaded();
    if (project) {
        // project_ is still null during the announcement and is assigned just after it.
        emit before_racks_loaded(int(project->profile().size()));
        project_ = project;
        manager_ = manager;
        // Rack managers come and go with undo; each new one is watched again.
        connections_ << connect(manager, &engine::ProjectManager::rack_added, this,
                                &RacksPanelViewModel::watch_triggers);
        using model::Notifier;
        connections_ << connect(project, &Notifier::before_rack_listed, this,
                                [this](const QUuid&, size_t index) { emit before_rack_added(int(index)); });
        connections_ << connect(project, &Notifier::rack_listed, this,
                                [this](const QUuid&, size_t index) { emit rack_added(int(index)); });
        connections_ << connect(project, &Notifier::before_rack_unlisted, this,
                                [this](const QUuid&, size_t index) { emit before_rack_removed(int(index)); });
        connections_ << connect(project, &Notifier::rack_unlisted, this,
                                [this](const QUuid&, size_t index) { emit rack_removed(int(index)); });
        connections_ << connect(project, &Notifier::before_rack_reordered, this,
                                [this](size_t from, size_t to) { emit before_rack_moved(int(from), int(to)); });
        connections_ << connect(project, &Notifier::rack_reordered, this,
                                [this](size_t, size_t) { emit rack_moved(); });
        connections_ << connect(project, &Notifier::rack_name_changed, this, [this](const QUuid& id) {
            if (const int index = index_of(id); index >= 0)
                emit rack_name_changed(index);
        });
        connections_ << connect(project, &Notifier::rack_is_enabled_changed, this, [this](const QUuid& id) {
            if (const int index = index_of(id); index >= 0)
                emit rack_is_enabled_changed(index);
        });
        // Racks already listed are watched now; racks added later are watched through rack_added.
        for (const QUuid& id : project->profile().rack_ids())
            watch_triggers(id);
        emit racks_loaded();
    }
    if (was_enabled != is_enabled())
        emit is_enabled_changed();
}

void RacksPanelViewModel::watch_triggers(const QUuid& id)
{
    // A rack with no rack manager is skipped. The connection goes into connections_ and is dropped
    // by the next set_project.
    if (engine::RackManager* rack = manager_->rack_manager(id)) {
        // The row is looked up when each event arrives, because the rack may have moved since.
        connections_ << connect(&rack->sink(), &engine::EventSink::event_received, this, [this, id] {
            if (const int index = index_of(id); index >= 0)
                emit rack_triggered(index, 0);
        });
    }
}

int RacksPanelViewModel::rack_count() const
{
    return project_ ? int(project_->profile().size()) : 0;
}

QUuid RacksPanelViewModel::rack_id(int index) const
{
    if (!project_ || index < 0 || index >= rack_count())
        return {};
    return project_->profile().rack_ids()[index];
}

int RacksPanelViewModel::index_of(const QUuid& rack) const
{
    // Callers treat a negative result as meaning the rack is not listed.
    return project_ ? int(project_->profile().index_of(rack)) : -1;
}

QString RacksPanelViewModel::rack_name(int index) const
{
    const model::Rack* rack = project_ ? project_->rack(rack_id(index)) : nullptr;
    return rack ? rack->name() : QString();
}

bool RacksPanelViewModel::rack_is_enabled(int index) const
{
    const model::Rack* rack = project_ ? project_->rack(rack_id(index)) : nullptr;
    return rack && rack->is_enabled();
}

int RacksPanelViewModel::add_rack()
{
    if (!project_)
        return -1;
    commands_.execute(engine::new_rack_command(*project_, numbered_name));
    // Returns the last row after the command runs, for example 3 once the project holds four
    // racks.
    return rack_count() - 1;
}

int RacksPanelViewModel::node_count(const QList<int>& indexes) const
{
    int count = 0;
    // A depth-first walk with an explicit stack. Every child id counts, but only ids that resolve
    // to a node are walked further. A rack with two nodes, one of which holds three, gives 5.
    std::vector<const model::Children*> lists;
    for (int index : indexes) {
        if (const model::Rack* rack = project_ ? project_->rack(rack_id(index)) : nullptr)
            lists.push_back(&rack->children());
    }
    while (!lists.empty()) {
        const model::Children* list = lists.back();
        lists.pop_back();
        for (const QUuid& id : list->ids()) {
            ++count;
            if (const model::Node* child = project_->node(id))
                lists.push_back(&child->children());
        }
    }
    return count;
}

void RacksPanelViewModel::remove_racks(const QList<int>& indexes)
{
    std::vector<QUuid> ids;
    for (int index : indexes) {
        // Invalid rows and repeated racks are dropped, so each rack appears once in a single
        // command.
        if (const QUuid id = rack_id(index); !id.isNull() && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    }
    if (!ids.empty())
        commands_.execute(engine::remove_racks_command(*project_, std::move(ids)));
}

void RacksPanelViewModel::rename_rack(int index, const QString& name)
{
    if (const QUuid id = rack_id(index); !id.isNull())
        commands_.execute(engine::rename_rack_command(*project_, id, name), [] {});
}

void RacksPanelViewModel::set_rack_enabled(int index, bool enabled)
{
    if (const QUuid id = rack_id(index); !id.isNull())
        commands_.execute(engine::set_racks_enabled_command(*project_, {{id, enabled}}), [] {});
}

QByteArray RacksPanelViewModel::copy_racks(const QList<int>& indexes) const
{
    QList<QUuid> ids;
    for (int index : indexes) {
        // Invalid rows and repeated racks are left out; if nothing valid remains, the result is
        // empty.
        if (const QUuid id = rack_id(index); !id.isNull() && !ids.contains(id))
            ids << id;
    }
    return project_ && !ids.isEmpty() ? project::rack_list_document(*project_, ids) : QByteArray();
}

bool RacksPanelViewModel::paste_racks(int index, const QByteArray& document)
{
    if (!project_)
        return false;
    model::Project read;
    model::IdMapper mapper(project_);
    // The document is read into a separate project, and any read failure leaves this project
    // untouched.
    if (project::read_rack_list(document, read, mapper) != project::read_ok)
        return false;
    // The index is clamped into 0..rack_count(): with four racks, 9 becomes 4 and -2 becomes 0.
    const size_t at = size_t(std::clamp(index, 0, rack_count()));
    std::unique_ptr<engine::Command> command = engine::paste_racks_command(*project_, read, at);
    // A null command means there is nothing to execute.
    if (!command)
        return false;
    commands_.execute(std::move(command));
    return true;
}

void RacksPanelViewModel::move_racks(const QList<int>& indexes, int dest_index)
{
    if (!project_)
        return;
    // A negative destination becomes 0. The rows are passed as given, and a null command means no
    // move is made.
    if (auto command = engine::drag_racks_command(*project_, indexes, size_t(std::max(dest_index, 0))))
        commands_.execute(std::move(command));
}

void RacksPanelViewModel::open_rack(int index)
{
    // An out-of-range index opens nothing.
    if (index >= 0 && index < rack_count())
        emit rack_opened(index);
}

void RacksPanelViewModel::focus(const QUuid& rack)
{
    // A rack that is not listed produces no focus request.
    if (const int index = index_of(rack); index >= 0)
        emit focus_rack(index);
}

} // namespace luma::widgets
