// Version resolution: one consistent choice of entries across the nodes of an update graph.
// Main thread; pure computation.
#pragma once

#include "graph.h"

namespace luma::updater {

// Partial assignments the search may expand before it gives up (see resolve.cpp).
constexpr int resolve_state_bound = 5000;

// Chooses for every node one of its candidates so that every chosen entry's requirements are
// provided by the chosen entries, and sets each node's chosen entry and status. Returns false
// when the search gave up after max_states expansions (and kept the installed versions).
bool resolve(Graph& graph, int max_states = resolve_state_bound);

// resolve, with the installed components of staying (each at its chosen entry) providing
// what they provide, but not themselves changed.
bool resolve_beside(Graph& graph, const Graph& staying);

} // namespace luma::updater
