// The undoable changes of the project model: racks (add, remove, move, enable, rename, new)
// and nodes (create, add, remove, move). Each factory returns a command for
// CommandManager::execute; the project must outlive the history. Main thread.
//
// A node list is named by its rack and its parent node, the null parent standing for the
// rack's top level. Removing a node takes its whole subtree out of the project (so the
// subtree's instances stop) and keeps it for undo.
#pragma once

#include "command.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <utility>
#include <vector>

namespace luma::model {
class Node;
class Project;
class Rack;
} // namespace luma::model

namespace luma::engine {

struct KeptRack {
    QUuid id;
    std::unique_ptr<model::Rack> rack;
    size_t index = 0; // profile position
};

struct NodeSlot {
    QUuid rack;
    QUuid parent; // null: the rack's top level
    size_t index = 0;
};

// A node with its subtree, top first.
struct KeptNodes {
    NodeSlot slot;
    std::vector<std::pair<QUuid, std::unique_ptr<model::Node>>> nodes;
};

struct NodeMove {
    QUuid rack;
    QUuid from_parent;
    size_t from_index = 0;
    QUuid to_parent;
    size_t to_index = 0;
};

// The node top and its descendants in project, top first; each once, however damaged the tree.
std::vector<QUuid> subtree_ids(const model::Project& project, const QUuid& top);

std::unique_ptr<Command> add_racks_command(model::Project& project, std::vector<KeptRack> racks);
std::unique_ptr<Command> remove_racks_command(model::Project& project, std::vector<QUuid> ids);
// Each move takes a profile index to its final index.
std::unique_ptr<Command> move_racks_command(model::Project& project,
                                            std::vector<std::pair<size_t, size_t>> moves);
std::unique_ptr<Command> set_racks_enabled_command(model::Project& project,
                                                   std::vector<std::pair<QUuid, bool>> flags);
std::unique_ptr<Command> rename_rack_command(model::Project& project, const QUuid& id,
                                             const QString& name);
// A rack with a fresh id and the first free numbered name, appended to the profile.
std::unique_ptr<Command> new_rack_command(model::Project& project,
                                          std::function<QString(int)> numbered_name);

std::unique_ptr<Command> create_node_command(model::Project& project, const QString& kind,
                                             const QUuid& id, const NodeSlot& slot);
std::unique_ptr<Command> add_nodes_command(model::Project& project, std::vector<KeptNodes> nodes);
std::unique_ptr<Command> remove_nodes_command(model::Project& project, std::vector<NodeSlot> places);
std::unique_ptr<Command> move_nodes_command(model::Project& project, std::vector<NodeMove> moves);

} // namespace luma::engine
