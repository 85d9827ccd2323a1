/*
 * Builds compound edits by working out the indexes each step will meet and handing them to the
 * model commands, wrapped in a CompositeCommand when there are several. Pasting takes whole
 * subtrees out of the read project, dragging rehearses its moves on copies of the lists, and
 * replacing creates, moves the children over, then removes. Null comes back when there is nothing
 * to do or no node to act on.
 */
#include "compound_commands.h"

#include "model_commands.h"

#include "model/project.h"

#include <QHash>

#include <algorithm>

namespace luma::engine {

namespace {

// A null parent names the rack's top-level list, otherwise the node's own list; null when that
// rack or node is not in the project.
const model::Children* list_of(const model::Project& project, const QUuid& rack,
                               const QUuid& parent)
{
    if (parent.isNull()) {
        const model::Rack* owner = project.rack(rack);
        return owner ? &owner->children() : nullptr;
    }
    const model::Node* owner = project.node(parent);
    return owner ? &owner->children() : nullptr;
}

// Takes top and its descendants out of source, top first.
KeptNodes take_subtree(model::Project& source, const QUuid& top, const NodeSlot& slot)
{
    KeptNodes kept{slot, {}};
    for (const QUuid& id : subtree_ids(source, top)) {
        // Ids the source no longer holds are skipped.
        if (std::unique_ptr<model::Node> node = source.take_node(id))
            kept.nodes.emplace_back(id, std::move(node));
    }
    return kept;
}

std::unique_ptr<Command> composite(std::vector<std::unique_ptr<Command>> commands)
{
    return std::make_unique<engine::CompositeCommand>(std::move(commands));
}

bool is_inside(const model::Project& project, const QUuid& rack, const QUuid& node,
               const QUuid& ancestor)
{
    // Walks up from node through the parents of the rack's tree.
    QHash<QUuid, QUuid> parent_of;
    // The null id stands for the top level; a child already met keeps its first parent and is not
    // walked again, so a repeated or cyclic tree still ends.
    std::vector<QUuid> open{QUuid()};
    while (!open.empty()) {
        const QUuid parent = open.back();
        open.pop_back();
        const model::Children* list = list_of(project, rack, parent);
        for (const QUuid& child : list ? list->ids() : QList<QUuid>()) {
            if (!parent_of.contains(child)) {
                parent_of.insert(child, parent);
                open.push_back(child);
            }
        }
    }
    // A null node, the top level, is inside nothing; a null ancestor never matches.
    for (QUuid at = node; !at.isNull(); at = parent_of.value(at)) {
        if (at == ancestor)
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<Command> paste_racks_command(model::Project& project, model::Project& read,
                                             size_t index)
{
    std::vector<engine::KeptRack> racks;
    std::vector<KeptNodes> nodes;
    const QList<QUuid> ids = read.profile().rack_ids();
    for (const QUuid& id : ids) {
        std::unique_ptr<model::Rack> rack = read.take_rack(id);
        if (!rack)
            continue;
        // The rack goes in empty; its trees follow as node additions, so that each node
        // reaches the project (and gets its instance) through the usual path.
        const QList<QUuid> top = rack->children().ids();
        // Removing from the end empties the list without shifting what remains.
        while (rack->children().size() > 0)
            rack->children().remove(rack->children().size() - 1);
        for (qsizetype i = 0; i < top.size(); ++i)
            nodes.push_back(take_subtree(read, top[i], {id, {}, size_t(i)}));
        // Positions run on from index for the racks kept: index 3 with three racks gives 3, 4 and
        // 5.
        racks.push_back({id, std::move(rack), index + racks.size()});
    }
    if (racks.empty())
        return nullptr;
    std::vector<std::unique_ptr<Command>> steps;
    steps.push_back(engine::add_racks_command(project, std::move(racks)));
    steps.push_back(engine::add_nodes_command(project, std::move(nodes)));
    return composite(std::move(steps));
}

std::unique_ptr<Command> paste_nodes_command(model::Project& project, const QUuid& rack,
                                             const QUuid& parent, size_t index,
                                             model::Project& read, const QList<QUuid>& top)
{
    if (top.isEmpty())
        return nullptr;
    std::vector<KeptNodes> nodes;
    for (const QUuid& id : top)
        nodes.push_back(take_subtree(read, id, {rack, parent, index + nodes.size()}));
    return engine::add_nodes_command(project, std::move(nodes));
}

std::unique_ptr<Command> drag_nodes_command(model::Project& project, const QUuid& rack,
                                            const QList<std::pair<QUuid, int>>& rows,
                                            const QUuid& dest_parent, size_t dest_index)
{
    // The lists as they will be after each move, so that every move names the indexes it
    // meets when it runs.
    QHash<QUuid, QList<QUuid>> lists;
    // Copies each list on first use; the loop below edits these copies, so a later move sees the
    // effect of earlier ones.
    auto list = [&](const QUuid& parent) -> QList<QUuid>& {
        if (!lists.contains(parent)) {
            const model::Children* children = list_of(project, rack, parent);
            lists.insert(parent, children ? children->ids() : QList<QUuid>());
        }
        return lists[parent];
    };
    if (!dest_parent.isNull() && !project.node(dest_parent))
        return nullptr;
    QList<std::pair<QUuid, QUuid>> dragged; // node, its parent
    for (const auto& [parent, row] : rows) {
        const QList<QUuid>& ids = list(parent);
        if (row < 0 || row >= ids.size())
            continue;
        dragged.append({ids[row], parent});
    }
    auto listed = [&](const QUuid& id) {
        return std::any_of(dragged.begin(), dragged.end(),
                           [&](const auto& entry) { return entry.first == id; });
    };
    std::vector<engine::NodeMove> moves;
    size_t insert_at = std::min<size_t>(dest_index, size_t(list(dest_parent).size()));
    for (const auto& [id, parent] : dragged) {
        // A node whose parent is also dragged travels with it, and a drop into the node itself or
        // its subtree is skipped.
        if (listed(parent) || is_inside(project, rack, dest_parent, id))
            continue;
        QList<QUuid>& from = list(parent);
        const qsizetype from_index = from.indexOf(id);
        from.removeAt(from_index);
        // Within one list, taking the node out above the drop point shifts that point down: in A B
        // C D, dragging A to 3 removes it at 0, insert_at becomes 2, and A lands before D.
        if (parent == dest_parent && size_t(from_index) < insert_at)
            --insert_at;
        list(dest_parent).insert(qsizetype(insert_at), id);
        // A node that ends where it started records no move, though insert_at still passes it.
        if (parent != dest_parent || size_t(from_index) != insert_at)
            moves.push_back({rack, parent, size_t(from_index), dest_parent, insert_at});
        ++insert_at;
    }
    if (moves.empty())
        return nullptr;
    return engine::move_nodes_command(project, std::move(moves));
}

std::unique_ptr<Command> drag_racks_command(model::Project& project, const QList<int>& rows,
                                            size_t dest_index)
{
    QList<QUuid> order = project.profile().rack_ids();
    QList<QUuid> moving;
    for (int row : rows) {
        if (row >= 0 && row < order.size() && !moving.contains(order[row]))
            moving.append(order[row]);
    }
    std::vector<std::pair<size_t, size_t>> moves;
    size_t insert_at = std::min<size_t>(dest_index, size_t(order.size()));
    for (const QUuid& id : moving) {
        const qsizetype from = order.indexOf(id);
        // In R0 R1 R2 R3, dragging rows 0 and 1 to 3: R0 goes from 0 to 2, then R1 from 0 to 2,
        // giving R2 R0 R1 R3.
        if (size_t(from) < insert_at)
            --insert_at;
        order.move(from, qsizetype(insert_at));
        if (size_t(from) != insert_at)
            moves.emplace_back(size_t(from), insert_at);
        ++insert_at;
    }
    if (moves.empty())
        return nullptr;
    return engine::move_racks_command(project, std::move(moves));
}

std::unique_ptr<Command> replace_node_command(model::Project& project, const QUuid& rack,
                                              const QUuid& node, const QString& kind,
                                              const QUuid& new_id)
{
    const model::Node* old = project.node(node);
    if (!old)
        return nullptr;
    QUuid parent;
    qsizetype index = -1;
    // The parent is found by searching every node's list and then the top level, keyed by the null
    // id; a node in none of them gives null.
    QList<QUuid> candidates = project.nodes().keys();
    candidates << QUuid();
    for (const QUuid& candidate : std::as_const(candidates)) {
        const model::Children* list = list_of(project, rack, candidate);
        if (list && (index = list->index_of(node)) >= 0) {
            parent = candidate;
            break;
        }
    }
    if (index < 0)
        return nullptr;
    std::vector<std::unique_ptr<Command>> steps;
    steps.push_back(engine::create_node_command(project, kind, new_id, {rack, parent, size_t(index)}));
    std::vector<engine::NodeMove> moves;
    // Each move takes index 0, since earlier moves shifted the rest up, and puts it at i, so the
    // children keep their order.
    for (size_t i = 0; i < old->children().size(); ++i)
        moves.push_back({rack, node, 0, new_id, i});
    if (!moves.empty())
        steps.push_back(engine::move_nodes_command(project, std::move(moves)));
    // The new node was inserted at index, which pushed the old one to index + 1.
    steps.push_back(engine::remove_nodes_command(project, {{rack, parent, size_t(index) + 1}}));
    return composite(std::move(steps));
}

} // namespace luma::engine
