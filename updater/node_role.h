// What the update window says about one node of the graph after the user's toggles: it will
// be installed, the user skipped it, another component needs it, or a missing dependency
// holds it back. Main thread; pure.
//
// The rules: a skipped node is skipped. A node that will update is required by another when
// some other node that will be installed requires a name this node's chosen entry provides,
// at a version no higher than it provides. A node that no longer updates (re-resolution after
// a toggle chose its installed version, or nothing) is held back by the first requirement of
// its newest candidate that the chosen entries do not meet.
#pragma once

#include "graph.h"

namespace luma::updater {

struct NodeRole {
    enum Kind { will_install, skipped, required, held_back };
    Kind kind = will_install;
    // required: the requiring component's name; held_back: the missing dependency (the name
    // of the component providing it where one does, otherwise the required name).
    QString other;
};

NodeRole node_role(const Graph& graph, size_t index);

// The version the window shows for a node: the chosen one, else its newest candidate.
QVersionNumber offered_version(const GraphNode& node);

} // namespace luma::updater
