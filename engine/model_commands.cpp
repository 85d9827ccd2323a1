/*
 * Each project change is a command whose execute applies it and returns the command that reverses
 * it. That inverse is built only from the entries actually applied; entries whose rack, list or
 * index no longer fit the project are skipped. Inverse lists are reversed, so undo replays the
 * steps last-first and each step meets the state its own forward step left. The factory functions
 * wrap the private classes, and subtree_ids gives the set of nodes that a removal takes out.
 */
#include "model_commands.h"

#include "model/new_rack_name.h"
#include "model/project.h"

#include <QSet>

#include <algorithm>

namespace luma::engine {

namespace {

using model::Project;

// The null parent names the rack's top level. In both cases a missing rack or node gives null, and
// callers skip that entry.
model::Children* list_of(Project& project, const QUuid& rack, const QUuid& parent)
{
    if (parent.isNull()) {
        model::Rack* owner = project.rack(rack);
        return owner ? &owner->children() : nullptr;
    }
    model::Node* owner = project.node(parent);
    return owner ? &owner->children() : nullptr;
}

template <typename T>
std::vector<T> reversed(std::vector<T> items)
{
    std::reverse(items.begin(), items.end());
    return items;
}

class AddRacks : public Command {
public:
    AddRacks(Project& project, std::vector<KeptRack> racks)
        : project_(project), racks_(std::move(racks)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<QUuid> added;
        for (KeptRack& kept : racks_) {
            if (!project_.add_rack(kept.id, std::move(kept.rack)))
                continue;
            // The saved index is clamped to the profile size, so an index past the end appends;
            // for example, index 5 in a profile of 3 inserts at 3.
            project_.profile().insert(std::min(kept.index, project_.profile().size()), kept.id);
            added.push_back(kept.id);
        }
        return remove_racks_command(project_, reversed(std::move(added)));
    }

private:
    Project& project_;
    std::vector<KeptRack> racks_;
};

class RemoveRacks : public Command {
public:
    RemoveRacks(Project& project, std::vector<QUuid> ids) : project_(project), ids_(std::move(ids)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<KeptRack> kept;
        for (const QUuid& id : ids_) {
            // The index is read before removal and saved with the rack. Removing B and then C from
            // A B C saves (B,1) and (C,1). The reversed add inserts C at 1 and then B at 1, giving
            // A B C again.
            const qsizetype index = project_.profile().index_of(id);
            if (index < 0)
                continue;
            project_.profile().remove(size_t(index));
            kept.push_back({id, project_.take_rack(id), size_t(index)});
        }
        return add_racks_command(project_, reversed(std::move(kept)));
    }

private:
    Project& project_;
    std::vector<QUuid> ids_;
};

class MoveRacks : public Command {
public:
    MoveRacks(Project& project, std::vector<std::pair<size_t, size_t>> moves)
        : project_(project), moves_(std::move(moves)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<std::pair<size_t, size_t>> done;
        for (auto [from, to] : moves_) {
            // Each applied move is stored with its ends swapped. With the list reversed, the moves
            // (0,2),(3,1) undo as (1,3) and then (2,0).
            if (project_.profile().move(from, to))
                done.emplace_back(to, from);
        }
        return move_racks_command(project_, reversed(std::move(done)));
    }

private:
    Project& project_;
    std::vector<std::pair<size_t, size_t>> moves_;
};

class SetRacksEnabled : public Command {
public:
    SetRacksEnabled(Project& project, std::vector<std::pair<QUuid, bool>> flags)
        : project_(project), flags_(std::move(flags)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<std::pair<QUuid, bool>> old;
        // Only existing racks are recorded, each with its value before the change. For a repeated
        // id, the reversed list restores the earliest value last. For example, if X is off and the
        // flags are (X,on),(X,off), the undo is (X,on),(X,off) and X ends off.
        for (auto [id, flag] : flags_) {
            if (model::Rack* rack = project_.rack(id)) {
                old.emplace_back(id, rack->is_enabled());
                rack->set_is_enabled(flag);
            }
        }
        return set_racks_enabled_command(project_, reversed(std::move(old)));
    }

    // This is true when at least one existing rack would get a different flag; ids of missing
    // racks never count.
    bool would_change() const override
    {
        return std::any_of(flags_.begin(), flags_.end(), [this](const auto& entry) {
            const model::Rack* rack = project_.rack(entry.first);
            return rack && rack->is_enabled() != entry.second;
        });
    }

private:
    Project& project_;
    std::vector<std::pair<QUuid, bool>> flags_;
};

class RenameRack : public Command {
public:
    RenameRack(Project& project, const QUuid& id, const QString& name)
        : project_(project), id_(id), name_(name) {}

    std::unique_ptr<Command> execute() override
    {
        model::Rack* rack = project_.rack(id_);
        // Without the rack, the inverse carries the same name and so changes nothing.
        const QString old = rack ? rack->name() : name_;
        if (rack)
            rack->set_name(name_);
        return rename_rack_command(project_, id_, old);
    }

    bool would_change() const override
    {
        const model::Rack* rack = project_.rack(id_);
        return rack && rack->name() != name_;
    }

private:
    Project& project_;
    QUuid id_;
    QString name_;
};

class AddNodes : public Command {
public:
    AddNodes(Project& project, std::vector<KeptNodes> nodes)
        : project_(project), nodes_(std::move(nodes)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<NodeSlot> added;
        for (KeptNodes& kept : nodes_) {
            model::Children* list = list_of(project_, kept.slot.rack, kept.slot.parent);
            // An index equal to the list size is allowed and appends. An entry with no nodes, or
            // whose list no longer exists, is skipped.
            if (!list || kept.nodes.empty() || kept.slot.index > list->size())
                continue;
            // Only top is inserted into the slot's list; the other entries are only added to the
            // project.
            const QUuid top = kept.nodes.front().first;
            // Descendants first, so that every instance below exists before its parent's,
            // as when a project is opened.
            for (auto it = kept.nodes.rbegin(); it != kept.nodes.rend(); ++it)
                project_.add_node(it->first, std::move(it->second));
            list->insert(kept.slot.index, top);
            added.push_back(kept.slot);
        }
        return remove_nodes_command(project_, reversed(std::move(added)));
    }

private:
    Project& project_;
    std::vector<KeptNodes> nodes_;
};

class RemoveNodes : public Command {
public:
    RemoveNodes(Project& project, std::vector<NodeSlot> places)
        : project_(project), places_(std::move(places)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<KeptNodes> kept;
        for (const NodeSlot& slot : places_) {
            model::Children* list = list_of(project_, slot.rack, slot.parent);
            // Removal needs a node at the index, so here an index equal to the size is skipped.
            if (!list || slot.index >= list->size())
                continue;
            const QUuid top = list->at(slot.index);
            list->remove(slot.index);
            KeptNodes entry{slot, {}};
            // Each id starts paired with a null node, which the loop below fills from take_node.
            for (const QUuid& id : subtree_ids(project_, top))
                entry.nodes.emplace_back(id, nullptr);
            // Taken out parents last, the reverse of how they are added back.
            for (auto it = entry.nodes.rbegin(); it != entry.nodes.rend(); ++it)
                it->second = project_.take_node(it->first);
            // Ids for which take_node gave nothing are dropped, so the kept list holds only real
            // nodes.
            std::erase_if(entry.nodes, [](const auto& node) { return !node.second; });
            kept.push_back(std::move(entry));
        }
        return add_nodes_command(project_, reversed(std::move(kept)));
    }

private:
    Project& project_;
    std::vector<NodeSlot> places_;
};

class MoveNodes : public Command {
public:
    MoveNodes(Project& project, std::vector<NodeMove> moves)
        : project_(project), moves_(std::move(moves)) {}

    std::unique_ptr<Command> execute() override
    {
        std::vector<NodeMove> done;
        for (const NodeMove& move : moves_) {
            model::Children* from = list_of(project_, move.rack, move.from_parent);
            model::Children* to = list_of(project_, move.rack, move.to_parent);
            if (!from || !to)
                continue;
            // Within one list the node moves in place. Between lists, move_external is also given
            // both parent ids.
            const bool moved = from == to
                ? from->move(move.from_index, move.to_index)
                : model::Children::move_external(*from, move.from_parent, move.from_index, *to,
                                                 move.to_parent, move.to_index);
            // The inverse swaps source and target: a node moved from (P,2) to (Q,0) is moved back
            // from (Q,0) to (P,2).
            if (moved)
                done.push_back({move.rack, move.to_parent, move.to_index, move.from_parent,
                                move.from_index});
        }
        return move_nodes_command(project_, reversed(std::move(done)));
    }

private:
    Project& project_;
    std::vector<NodeMove> moves_;
};

} // namespace

std::vector<QUuid> subtree_ids(const model::Project& project, const QUuid& top)
{
    // This is a breadth-first walk over a list that grows while it is read. seen stops a child
    // listed twice, or a cycle, from repeating or looping. An id with no node stays in the list
    // but adds no children.
    std::vector<QUuid> ids{top};
    QSet<QUuid> seen{top};
    for (size_t i = 0; i < ids.size(); ++i) {
        const model::Node* node = project.node(ids[i]);
        for (const QUuid& child : node ? node->children().ids() : QList<QUuid>()) {
            if (!seen.contains(child)) {
                seen.insert(child);
                ids.push_back(child);
            }
        }
    }
    return ids;
}

std::unique_ptr<Command> add_racks_command(Project& project, std::vector<KeptRack> racks)
{
    return std::make_unique<AddRacks>(project, std::move(racks));
}

std::unique_ptr<Command> remove_racks_command(Project& project, std::vector<QUuid> ids)
{
    return std::make_unique<RemoveRacks>(project, std::move(ids));
}

std::unique_ptr<Command> move_racks_command(Project& project,
                                            std::vector<std::pair<size_t, size_t>> moves)
{
    return std::make_unique<MoveRacks>(project, std::move(moves));
}

std::unique_ptr<Command> set_racks_enabled_command(Project& project,
                                                   std::vector<std::pair<QUuid, bool>> flags)
{
    return std::make_unique<SetRacksEnabled>(project, std::move(flags));
}

std::unique_ptr<Command> rename_rack_command(Project& project, const QUuid& id, const QString& name)
{
    return std::make_unique<RenameRack>(project, id, name);
}

std::unique_ptr<Command> new_rack_command(Project& project, std::function<QString(int)> numbered_name)
{
    auto rack = std::make_unique<model::Rack>();
    rack->set_name(model::new_rack_name(project, numbered_name));
    std::vector<KeptRack> racks;
    // An index equal to the profile size appends the new rack at the end.
    racks.push_back({QUuid::createUuid(), std::move(rack), project.profile().size()});
    return add_racks_command(project, std::move(racks));
}

std::unique_ptr<Command> create_node_command(Project& project, const QString& kind,
                                             const QUuid& id, const NodeSlot& slot)
{
    // One fresh node with no subtree goes through AddNodes, so its undo is a RemoveNodes of the
    // same slot.
    std::vector<KeptNodes> nodes(1);
    nodes[0].slot = slot;
    nodes[0].nodes.emplace_back(id, std::make_unique<model::Node>(kind));
    return add_nodes_command(project, std::move(nodes));
}

std::unique_ptr<Command> add_nodes_command(Project& project, std::vector<KeptNodes> nodes)
{
    return std::make_unique<AddNodes>(project, std::move(nodes));
}

std::unique_ptr<Command> remove_nodes_command(Project& project, std::vector<NodeSlot> places)
{
    return std::make_unique<RemoveNodes>(project, std::move(places));
}

std::unique_ptr<Command> move_nodes_command(Project& project, std::vector<NodeMove> moves)
{
    return std::make_unique<MoveNodes>(project, std::move(moves));
}

} // namespace luma::engine
