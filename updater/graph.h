// The update graph: one node per component that has something to choose from, its candidate
// entries best first, and what the resolution chose. Main thread, plain values.
#pragma once

#include "component_record.h"

namespace luma::updater {

enum class NodeStatus {
    will_update = 0,   // the chosen entry is newer than the installed version
    stays = 1,         // the chosen entry is the installed version
    unresolved = 2,    // no consistent choice
};

struct GraphNode {
    ComponentRecord record;
    std::vector<int> candidates; // indices into record.manifest.entries, newest first
    int chosen = -1;
    bool skip = false; // set by the user in the update window
    NodeStatus status = NodeStatus::unresolved;

    const ManifestEntry* chosen_entry() const;
};

using Graph = std::vector<GraphNode>;
// Component id -> version the user chose to skip.
using IgnoredVersions = QMap<QString, QVersionNumber>;

// The nodes of the components that have candidates: entries with the required method that
// are the installed version or newer than both it and the ignored version. Skipped entries and
// components are logged at debug level.
Graph make_graph(std::vector<ComponentRecord> records, const IgnoredVersions& ignored);

// make_graph, resolve, and keep only the nodes that will update; logs how long it took. The
// nodes that stay at their installed version go to staying when given: what they provide
// still counts when the user changes the choice (resolve_beside).
Graph prepare_graph(std::vector<ComponentRecord> records, const IgnoredVersions& ignored, Graph* staying = nullptr);

// Whether a node of graph will update and was not skipped.
bool has_updates(const Graph& graph);

} // namespace luma::updater
