/*
 * Keeps one row object per shown node in a map keyed by node id. The map is built recursively by
 * set_rack and kept in step with the model through each row's relayed child-list signals, which
 * come out again as tree-level before/after pairs for an item model. Edits are never made here
 * directly: each one becomes a single engine command run by the command manager, and the tree
 * changes only when the model's notifications come back. A move between two lists arrives as a
 * removal and an insertion; external_move_ mutes both and reports one move instead. The shown
 * rack's event history is watched through its rack manager, and a single-shot timer turns bursts
 * of recorded entries into few history_changed signals.
 */
#include "rack_panel_view_model.h"

#include "event_history_text.h"
#include "rack_panel_node_view_model.h"
#include "texts.h"

#include "engine/command_manager.h"
#include "engine/compound_commands.h"
#include "engine/model_commands.h"
#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "engine/rack_manager.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "project/project_file.h"

namespace luma::widgets {

RackPanelViewModel::RackPanelViewModel(engine::CommandManager& commands,
                                       const engine::NodeRegistry& registry, QObject* parent)
    : QObject(parent), commands_(commands), registry_(registry)
{
    // A busy rack records thousands of hops a second; the list follows at a pace a user
    // can read and a view can draw.
    history_delay_.setSingleShot(true);
    // The timer is started only when idle, so history_changed fires at most once per interval:
    // 3000 records within one second give about ten signals.
    history_delay_.setInterval(history_delay_ms);
    connect(&history_delay_, &QTimer::timeout, this, &RackPanelViewModel::history_changed);
}

// Rows are created with this object as their QObject parent, so they are deleted along with it.
RackPanelViewModel::~RackPanelViewModel() = default;

void RackPanelViewModel::set_project(engine::ProjectManager* manager)
{
    // The rack is cleared while the old manager is still set, so rows and connections are torn
    // down against the project they came from.
    set_rack({});
    manager_ = manager;
}

void RackPanelViewModel::set_rack(const QUuid& rack)
{
    // A rack id the project does not hold counts as no rack, so asking for it shows nothing.
    model::Rack* shown = manager_ && !rack.isNull() ? manager_->project().rack(rack) : nullptr;
    const QUuid id = shown ? rack : QUuid();
    // Showing the same rack again, or a second unknown id, causes no reset.
    if (id == rack_)
        return;
    // Taken before rack_ changes, so is_enabled_changed fires only when going between no rack and
    // some rack.
    const bool was_enabled = is_enabled();
    emit before_reset();
    // Rows are rebuilt between before_reset and reset, so an item model never reads a half-built
    // tree.
    clear_rows();
    for (const QMetaObject::Connection& connection : std::as_const(rack_connections_))
        disconnect(connection);
    rack_connections_.clear();
    rack_ = id;
    if (shown) {
        const model::Project& project = manager_->project();
        const auto title = [this, id](const QUuid& changed) {
            if (changed == id)
                emit title_changed();
        };
        rack_connections_ << connect(&project, &model::Notifier::rack_name_changed, this, title);
        rack_connections_ << connect(&project, &model::Notifier::rack_is_enabled_changed, this, title);
        // The root row has the null id, a null parent and no manager; it stands for the rack's top
        // level.
        auto* root = new RackPanelNodeViewModel({}, {}, shown->children(), nullptr, this);
        rows_.insert({}, root);
        watch_row(*root);
        // Top-level nodes get the null id as parent; add_rows then descends through every subtree.
        for (const QUuid& top : shown->children().ids())
            add_rows(top, {});
    }
    emit reset();
    if (was_enabled != is_enabled())
        emit is_enabled_changed();
    emit title_changed();
    // Called after rack_ is set, so shown_rack_manager finds the new rack's manager.
    watch_history();
}

QString RackPanelViewModel::title() const
{
    // With no rack shown, the project is not asked at all.
    const model::Rack* rack = manager_ && is_enabled() ? manager_->project().rack(rack_) : nullptr;
    if (!rack)
        return tr_text("RackPanel.Title.None");
    return tr_args(rack->is_enabled() ? "RackPanel.Title.%1" : "RackPanel.DisabledTitle.%1",
                   {rack->name()});
}

void RackPanelViewModel::clear_rows()
{
    qDeleteAll(rows_);
    rows_.clear();
}

void RackPanelViewModel::add_rows(const QUuid& top, const QUuid& parent)
{
    model::Node* node = manager_->project().node(top);
    // A node unknown to the project, or one that already has a row, is skipped, keeping one row
    // per node.
    if (!node || rows_.contains(top))
        return;
    auto* row = new RackPanelNodeViewModel(top, parent, node->children(), manager_->node_manager(top), this);
    rows_.insert(top, row);
    watch_row(*row);
    for (const QUuid& child : node->children().ids())
        add_rows(child, top);
}

void RackPanelViewModel::drop_rows(const QUuid& top)
{
    // Each row is taken out of the map before its descendants, which are reached through the row's
    // own children list, and only then deleted.
    RackPanelNodeViewModel* row = rows_.take(top);
    if (!row)
        return;
    for (const QUuid& child : row->children().ids())
        drop_rows(child);
    delete row;
}

void RackPanelViewModel::watch_row(RackPanelNodeViewModel& row)
{
    const QUuid id = row.id();
    using Row = RackPanelNodeViewModel;
    connect(&row, &Row::name_changed, this, [this, id] { emit node_name_changed(id); });
    connect(&row, &Row::decoration_changed, this, [this, id] { emit node_decoration_changed(id); });
    connect(&row, &Row::triggered, this, [this, id] { emit node_triggered(id); });
    connect(&row, &Row::emitted, this, [this, id] { emit node_emitted(id); });
    // The index of the child being added, between the two signals of the pair.
    auto adding = std::make_shared<int>(-1);
    connect(&row, &Row::before_child_added, this, [this, id, adding](int index) {
        *adding = index;
        if (external_move_.isNull())
            emit before_node_child_added(id, index);
    });
    connect(&row, &Row::child_added, this, [this, id, adding, &row] {
        if (!external_move_.isNull())
            return;
        // The new child sits at the announced index; its rows are built with this row as parent
        // before the view is told the insertion is done.
        add_rows(row.children().at(size_t(*adding)), id);
        emit node_child_added();
    });
    // A move inside one list names the same parent as source and destination.
    connect(&row, &Row::before_child_moved, this, [this, id](int from, int to) {
        emit before_node_child_moved(id, from, id, to);
    });
    connect(&row, &Row::child_moved, this, &RackPanelViewModel::node_child_moved);
    // The id is read before the removal, since the index no longer finds it afterwards.
    auto removing = std::make_shared<QUuid>();
    connect(&row, &Row::before_child_removed, this, [this, id, removing, &row](int index) {
        if (!external_move_.isNull())
            return;
        *removing = row.children().at(size_t(index));
        emit before_node_child_removed(id, index);
    });
    connect(&row, &Row::child_removed, this, [this, removing] {
        if (!external_move_.isNull())
            return;
        emit node_child_removed();
        // Rows are dropped only after the view has finished removing them, so the item model never
        // sees a deleted row.
        drop_rows(*removing);
    });
    watch_moves(row);
}

void RackPanelViewModel::watch_moves(RackPanelNodeViewModel& row)
{
    // A move between two lists is a removal and an insertion in the model; the rows see one
    // move, so the moved row keeps its row objects, its place in the view and its selection.
    const QUuid id = row.id();
    using Row = RackPanelNodeViewModel;
    connect(&row, &Row::external_move_emitted, this,
            [this, id, &row](int src_index, const QUuid& dest_parent, int dest_index) {
                // The moving node is read by its source index while it is still in the source
                // list.
                const QUuid moving = row.children().at(size_t(src_index));
                // When either end has no row, no marker is set, so the removal and insertion that
                // follow are handled as usual.
                if (!rows_.contains(moving) || !rows_.contains(dest_parent))
                    return;
                // While this marker is set, the add and remove handlers in watch_row return early.
                external_move_ = moving;
                emit before_node_child_moved(id, src_index, dest_parent, dest_index);
            });
    connect(&row, &Row::external_move_received, this, [this, id] {
        // std::exchange clears the marker, so later adds and removes are handled again.
        const QUuid moved = std::exchange(external_move_, QUuid());
        if (RackPanelNodeViewModel* moved_row = rows_.value(moved)) {
            // The moved row keeps its object and its subtree's rows; only its parent id changes,
            // to the receiving row's id.
            moved_row->set_parent_id(id);
            emit node_child_moved();
        }
    });
}

int RackPanelViewModel::child_count(const QUuid& parent) const
{
    const RackPanelNodeViewModel* row = rows_.value(parent);
    // An unknown parent has no children.
    return row ? int(row->children().size()) : 0;
}

QUuid RackPanelViewModel::child_id(const QUuid& parent, int index) const
{
    const RackPanelNodeViewModel* row = rows_.value(parent);
    return row && index >= 0 ? row->children().at(size_t(index)) : QUuid();
}

std::pair<QUuid, int> RackPanelViewModel::place_of(const QUuid& node) const
{
    // The null id (the top level itself) and unknown nodes have no place. For a top-level node the
    // parent id is null, which finds the root row, and the index is its place in the rack's top
    // list.
    const RackPanelNodeViewModel* row = node.isNull() ? nullptr : rows_.value(node);
    const RackPanelNodeViewModel* parent = row ? rows_.value(row->parent_id()) : nullptr;
    if (!parent)
        return {{}, -1};
    return {row->parent_id(), int(parent->children().index_of(node))};
}

QString RackPanelViewModel::node_text(const QUuid& node) const
{
    const RackPanelNodeViewModel* row = rows_.value(node);
    if (!row || !row->manager())
        return {};
    // Without an instance the component is not loaded, and the row names the missing
    // implementation id instead.
    if (const engine::NodeInstance* instance = row->manager()->instance()) {
        // Some kinds name an instance only once it is set up (an on-hotkey node without its
        // combination); an empty row would give the user nothing to recognise.
        if (!instance->instance_name().isEmpty())
            return instance->instance_name();
        const auto definition = node_definition(node);
        return definition ? definition->name : QString();
    }
    return tr_args("ComponentNotLoaded.%1", {row->manager()->node().impl_id()});
}

std::shared_ptr<const engine::NodeDefinition> RackPanelViewModel::node_definition(const QUuid& node) const
{
    const RackPanelNodeViewModel* row = rows_.value(node);
    // The root row has no manager, so it has no definition.
    return row && row->manager() ? registry_.find(row->manager()->node().impl_id()) : nullptr;
}

QUuid RackPanelViewModel::add_node(const QUuid& parent, const QString& kind)
{
    if (!is_enabled() || !rows_.contains(parent))
        return {};
    const QUuid id = QUuid::createUuid();
    commands_.execute(engine::create_node_command(manager_->project(), kind, id,
                                                  {rack_, parent, size_t(child_count(parent))}));
    return id;
}

QUuid RackPanelViewModel::add_node_after(const QUuid& sibling, const QString& kind)
{
    const auto [parent, index] = place_of(sibling);
    if (!is_enabled() || index < 0)
        return {};
    const QUuid id = QUuid::createUuid();
    // A sibling at index 2 puts the new node at index 3 in the same list.
    commands_.execute(engine::create_node_command(manager_->project(), kind, id,
                                                  {rack_, parent, size_t(index) + 1}));
    return id;
}

QUuid RackPanelViewModel::replace_node(const QUuid& node, const QString& kind)
{
    if (!is_enabled() || node.isNull() || !rows_.contains(node))
        return {};
    const QUuid id = QUuid::createUuid();
    auto command = engine::replace_node_command(manager_->project(), rack_, node, kind, id);
    // The factory may give no command; then nothing runs and the null id is returned.
    if (!command)
        return {};
    commands_.execute(std::move(command));
    return id;
}

void RackPanelViewModel::remove_nodes(const QList<QUuid>& nodes)
{
    auto listed_above = [&](const QUuid& node) {
        // Walks up the parent chain through place_of until the top level, whose parent is null.
        for (QUuid at = place_of(node).first; !at.isNull(); at = place_of(at).first) {
            if (nodes.contains(at))
                return true;
        }
        return false;
    };
    // Removed bottom-up within each list, so that the recorded indexes stay true.
    std::vector<engine::NodeSlot> places;
    for (const QUuid& node : nodes) {
        const auto [parent, index] = place_of(node);
        if (index >= 0 && !listed_above(node))
            places.push_back({rack_, parent, size_t(index)});
    }
    // Sorted by parent and, within one parent, by descending index: (P,1) and (P,4) become (P,4)
    // then (P,1), so removing 4 does not shift 1.
    std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) {
        return a.parent != b.parent ? a.parent < b.parent : a.index > b.index;
    });
    if (!places.empty())
        commands_.execute(engine::remove_nodes_command(manager_->project(), std::move(places)));
}

QByteArray RackPanelViewModel::copy_nodes(const QList<QUuid>& nodes) const
{
    QList<QUuid> shown;
    for (const QUuid& node : nodes) {
        // Nodes not in the tree and repeats are dropped; the given order is kept.
        if (place_of(node).second >= 0 && !shown.contains(node))
            shown << node;
    }
    return shown.isEmpty() ? QByteArray() : project::node_list_document(manager_->project(), shown);
}

bool RackPanelViewModel::paste_nodes(const QUuid& target, const QByteArray& document)
{
    if (!is_enabled() || !rows_.contains(target))
        return false;
    // The document is read into a scratch project first, so a failed read leaves the real project
    // untouched.
    model::Project read;
    model::IdMapper mapper(&manager_->project());
    QList<QUuid> top;
    if (project::read_node_list(document, read, mapper, top) != project::read_ok)
        return false;
    auto command = engine::paste_nodes_command(manager_->project(), rack_, target,
                                               size_t(child_count(target)), read, top);
    if (!command)
        return false;
    commands_.execute(std::move(command));
    return true;
}

void RackPanelViewModel::move_nodes(const QList<std::pair<QUuid, int>>& rows,
                                    const QUuid& dest_parent, int dest_index)
{
    if (!is_enabled() || !rows_.contains(dest_parent))
        return;
    // A negative drop index is clamped to 0, so -1 means the first place; when no command is made,
    // nothing runs.
    if (auto command = engine::drag_nodes_command(manager_->project(), rack_, rows, dest_parent,
                                          size_t(std::max(dest_index, 0))))
        commands_.execute(std::move(command));
}

void RackPanelViewModel::open_node(const QUuid& node)
{
    // The null id stands for the top level and is never opened.
    if (rows_.contains(node) && !node.isNull())
        emit node_opened(node);
}

engine::RackManager* RackPanelViewModel::shown_rack_manager() const
{
    // No rack is shown while the project manager goes away, so it is not asked then.
    return manager_ && !rack_.isNull() ? manager_->rack_manager(rack_) : nullptr;
}

bool RackPanelViewModel::history_on() const
{
    const engine::RackManager* rack = shown_rack_manager();
    // The history exists only while it is on, so its pointer being there is the answer.
    return rack && rack->history();
}

void RackPanelViewModel::set_history_on(bool on)
{
    if (engine::RackManager* rack = shown_rack_manager())
        rack->set_history_on(on);
}

void RackPanelViewModel::watch_history()
{
    for (const QMetaObject::Connection& connection : std::as_const(history_connections_))
        disconnect(connection);
    history_connections_.clear();
    // Stopping the timer drops a pending tick from the history watched before; both signals are
    // emitted below anyway.
    history_delay_.stop();
    engine::RackManager* rack = shown_rack_manager();
    if (rack) {
        // When history is toggled, this method runs again, so a newly created history gets
        // connected.
        history_connections_ << connect(rack, &engine::RackManager::history_toggled, this,
                                        &RackPanelViewModel::watch_history);
    }
    if (engine::EventHistory* history = rack ? rack->history() : nullptr) {
        // An entry recorded while the timer runs adds no signal; that tick covers it.
        history_connections_ << connect(history, &engine::EventHistory::recorded, this, [this] {
            if (!history_delay_.isActive())
                history_delay_.start();
        });
    }
    // Emitted on every rewiring, including a change of rack, so the panel rereads both the switch
    // and the lines.
    emit history_toggled();
    emit history_changed();
}

QStringList RackPanelViewModel::history_lines() const
{
    const engine::RackManager* rack = shown_rack_manager();
    const engine::EventHistory* history = rack ? rack->history() : nullptr;
    QStringList lines;
    if (!history)
        return lines;
    // Each entry becomes one readable line in the history's own order.
    for (const engine::EventHistory::Entry& entry : history->entries())
        lines << history_line(entry);
    return lines;
}

void RackPanelViewModel::clear_history()
{
    const engine::RackManager* rack = shown_rack_manager();
    if (engine::EventHistory* history = rack ? rack->history() : nullptr)
        history->clear();
}

void RackPanelViewModel::focus(const QUuid& node)
{
    // Only shown rows can be focused; other ids are ignored.
    if (rows_.contains(node))
        emit focus_node(node);
}

} // namespace luma::widgets
