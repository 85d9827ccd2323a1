// The edits built of several model commands: pasting rack and node lists, dragging racks
// and nodes, replacing a node. Each returns one command for CommandManager::execute (null
// when there is nothing to do). Main thread.
#pragma once

#include "command.h"

#include <QList>
#include <QUuid>

#include <memory>
#include <utility>

namespace luma::model {
class Project;
}

namespace luma::engine {

// The racks of read (a rack list read with ids new to project), with their nodes, inserted
// at index of the profile. Takes them out of read.
std::unique_ptr<Command> paste_racks_command(model::Project& project, model::Project& read,
                                             size_t index);
// The nodes top of read (a node list read with ids new to project), with their subtrees, as
// children of parent (null: the rack's top level) from index on. Takes them out of read.
std::unique_ptr<Command> paste_nodes_command(model::Project& project, const QUuid& rack,
                                             const QUuid& parent, size_t index,
                                             model::Project& read, const QList<QUuid>& top);
// Moves the listed rows (parent id, row; view order) under dest_parent from dest_index on.
// Rows below another listed row go with it; a node is never moved into its own subtree.
std::unique_ptr<engine::Command> drag_nodes_command(model::Project& project, const QUuid& rack,
                                                    const QList<std::pair<QUuid, int>>& rows,
                                                    const QUuid& dest_parent, size_t dest_index);
// Moves the listed profile rows so that they stand in order before row dest_index.
std::unique_ptr<engine::Command> drag_racks_command(model::Project& project,
                                                    const QList<int>& rows, size_t dest_index);
// A new node of kind in node's place: its children become the new node's, its properties
// stay with it (for undo). new_id names the new node.
std::unique_ptr<engine::Command> replace_node_command(model::Project& project, const QUuid& rack,
                                                      const QUuid& node, const QString& kind,
                                                      const QUuid& new_id);

} // namespace luma::engine
