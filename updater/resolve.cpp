// The resolution, in two steps.
//
// 1. Pre-pass. A candidate whose requirement no candidate can provide (its own provides, or
//    those of any remaining candidate of another node) can never be chosen and is dropped. A
//    node left without candidates gets status 2 and leaves the search. Dropping can strand
//    other candidates, so the pass repeats until nothing changes. This catches at once the
//    common hopeless case (a requirement nobody offers) that would otherwise make the search
//    try every combination of the other nodes.
//
// 2. Best-first search over partial assignments. Nodes are assigned in list order; a state
//    assigns the first d of them. Its cost is the sum of the chosen candidates' positions in
//    their node's newest-first list (how many steps back from the newest it went), so the
//    first complete state popped moves the fewest steps back in total. Ties: the deeper state
//    first (it is closer to a result), then the state pushed first; since children are
//    pushed newest first and early nodes are expanded first, among equally good results the
//    earlier-listed nodes (the application first) keep their newer versions. A child is only
//    pushed when every requirement of the chosen entries can still be met by what is
//    provided so far or by the best any unassigned node could still offer; for a complete
//    assignment that check is exact.
//    The search expands at most max_states states. Past that bound it gives up and keeps
//    each remaining node at its installed version where that is one of its candidates
//    (status 1, otherwise status 2), so that no manifest can stall the check. A search that
//    runs out of states without a result leaves every remaining node at status 2.
//
// Provides of a node whose skip flag is set count only for its installed version's entry.
#include "resolve.h"

#include <unordered_map>

#include <algorithm>
#include <queue>

namespace luma::updater {

namespace {

// A name and a version, both as small integers: names are indices, versions ranks among all
// versions named for that name (0: nothing provided).
struct Versioned {
    int name;
    int rank;
};

struct Choice {
    int entry;
    int cost;
    std::vector<Versioned> provides;
    std::vector<Versioned> requirements;
};

struct SearchNode {
    GraphNode* node;
    std::vector<Choice> choices;
};

class Ranks {
public:
    void note(const VersionMap& versions)
    {
        for (auto it = versions.begin(); it != versions.end(); ++it) {
            auto [slot, added] = names_.try_emplace(it.key(), int(versions_.size()));
            if (added)
                versions_.emplace_back();
            versions_[size_t(slot->second)].push_back(it.value());
        }
    }
    void seal()
    {
        for (auto& list : versions_) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
    }
    std::vector<Versioned> convert(const VersionMap& versions) const
    {
        std::vector<Versioned> out;
        for (auto it = versions.begin(); it != versions.end(); ++it) {
            const int name = names_.at(it.key());
            const auto& list = versions_[size_t(name)];
            const int rank = int(std::lower_bound(list.begin(), list.end(), it.value()) - list.begin()) + 1;
            out.push_back({name, rank});
        }
        return out;
    }
    size_t name_count() const { return versions_.size(); }

private:
    std::unordered_map<QString, int> names_;
    std::vector<std::vector<QVersionNumber>> versions_;
};

int provided_by(const Choice& choice, int name)
{
    for (const Versioned& p : choice.provides) {
        if (p.name == name)
            return p.rank;
    }
    return 0;
}

void raise(std::vector<int>& provided, const Choice& choice)
{
    for (const Versioned& p : choice.provides)
        provided[size_t(p.name)] = std::max(provided[size_t(p.name)], p.rank);
}

std::vector<SearchNode> make_search_nodes(Graph& graph, size_t& name_count)
{
    Ranks ranks;
    for (const GraphNode& node : graph) {
        for (int index : node.candidates) {
            const ManifestEntry& entry = node.record.manifest.entries[size_t(index)];
            ranks.note(entry.provides);
            ranks.note(entry.requirements);
        }
    }
    ranks.seal();
    name_count = ranks.name_count();
    std::vector<SearchNode> nodes;
    for (GraphNode& node : graph) {
        SearchNode search{&node, {}};
        for (size_t i = 0; i < node.candidates.size(); ++i) {
            const int index = node.candidates[i];
            const ManifestEntry& entry = node.record.manifest.entries[size_t(index)];
            const bool counts = !node.skip || entry.version == node.record.current_version;
            search.choices.push_back({index, int(i), counts ? ranks.convert(entry.provides)
                                                             : std::vector<Versioned>{},
                                      ranks.convert(entry.requirements)});
        }
        nodes.push_back(std::move(search));
    }
    return nodes;
}

// Step 1: drops candidates whose requirements nobody can meet, then nodes left with none.
void drop_hopeless(std::vector<SearchNode>& nodes, size_t name_count)
{
    for (bool changed = true; changed;) {
        changed = false;
        // Per name the best rank any node offers, which node that is, and the best of the rest.
        struct Best { int rank = 0; size_t node = SIZE_MAX; int other = 0; };
        std::vector<Best> best(name_count);
        for (size_t n = 0; n < nodes.size(); ++n) {
            std::vector<int> own(name_count, 0);
            for (const Choice& choice : nodes[n].choices)
                raise(own, choice);
            for (size_t name = 0; name < name_count; ++name) {
                Best& b = best[name];
                if (own[name] > b.rank) {
                    b.other = b.rank;
                    b.rank = own[name];
                    b.node = n;
                } else {
                    b.other = std::max(b.other, own[name]);
                }
            }
        }
        for (size_t n = 0; n < nodes.size(); ++n) {
            const size_t before = nodes[n].choices.size();
            std::erase_if(nodes[n].choices, [&](const Choice& choice) {
                return std::any_of(choice.requirements.begin(), choice.requirements.end(),
                                   [&](const Versioned& r) {
                    const Best& b = best[size_t(r.name)];
                    const int others = b.node == n ? b.other : b.rank;
                    return std::max(others, provided_by(choice, r.name)) < r.rank;
                });
            });
            changed = changed || nodes[n].choices.size() != before;
        }
    }
    for (SearchNode& search : nodes) {
        if (search.choices.empty()) {
            search.node->status = NodeStatus::unresolved;
            search.node->chosen = -1;
        }
    }
    std::erase_if(nodes, [](const SearchNode& search) { return search.choices.empty(); });
}

struct State {
    int parent;
    int depth;
    int choice;
    int cost;
};

struct Queued {
    int cost;
    int depth;
    int state;
};

struct LaterFirst {
    bool operator()(const Queued& a, const Queued& b) const
    {
        if (a.cost != b.cost)
            return a.cost > b.cost;
        if (a.depth != b.depth)
            return a.depth < b.depth;
        return a.state > b.state;
    }
};

enum class Outcome { found, exhausted, gave_up };

// Step 2: the choice index per node of the best complete consistent assignment.
Outcome search(const std::vector<SearchNode>& nodes, size_t name_count, int max_states,
               std::vector<int>& result)
{
    const size_t m = nodes.size();
    // suffix[i][name]: the best rank nodes i.. can still provide.
    std::vector<std::vector<int>> suffix(m + 1, std::vector<int>(name_count, 0));
    for (size_t i = m; i-- > 0;) {
        suffix[i] = suffix[i + 1];
        for (const Choice& choice : nodes[i].choices)
            raise(suffix[i], choice);
    }
    std::vector<State> states{{-1, 0, -1, 0}};
    std::priority_queue<Queued, std::vector<Queued>, LaterFirst> queue;
    queue.push({0, 0, 0});
    std::vector<const Choice*> path;
    std::vector<int> provided(name_count);
    for (int expanded = 0; !queue.empty(); ++expanded) {
        const Queued top = queue.top();
        queue.pop();
        const State state = states[size_t(top.state)];
        if (size_t(state.depth) == m) {
            result.assign(m, 0);
            for (int s = top.state; states[size_t(s)].parent >= 0; s = states[size_t(s)].parent)
                result[size_t(states[size_t(s)].depth - 1)] = states[size_t(s)].choice;
            return Outcome::found;
        }
        if (expanded == max_states)
            return Outcome::gave_up;
        path.assign(size_t(state.depth) + 1, nullptr);
        for (int s = top.state; states[size_t(s)].parent >= 0; s = states[size_t(s)].parent) {
            const State& step = states[size_t(s)];
            path[size_t(step.depth - 1)] = &nodes[size_t(step.depth - 1)].choices[size_t(step.choice)];
        }
        std::fill(provided.begin(), provided.end(), 0);
        for (int d = 0; d < state.depth; ++d)
            raise(provided, *path[size_t(d)]);
        const std::vector<int>& later = suffix[size_t(state.depth) + 1];
        const auto& choices = nodes[size_t(state.depth)].choices;
        for (size_t c = 0; c < choices.size(); ++c) {
            path.back() = &choices[c];
            const auto met = [&](const Versioned& r) {
                const size_t name = size_t(r.name);
                return std::max({provided[name], provided_by(choices[c], r.name), later[name]}) >= r.rank;
            };
            const bool possible = std::all_of(path.begin(), path.end(), [&](const Choice* chosen) {
                return std::all_of(chosen->requirements.begin(), chosen->requirements.end(), met);
            });
            if (!possible)
                continue;
            states.push_back({top.state, state.depth + 1, int(c), state.cost + choices[c].cost});
            queue.push({states.back().cost, states.back().depth, int(states.size()) - 1});
        }
    }
    return Outcome::exhausted;
}

void settle(GraphNode& node, int entry)
{
    node.chosen = entry;
    if (entry < 0)
        node.status = NodeStatus::unresolved;
    else if (node.chosen_entry()->version > node.record.current_version)
        node.status = NodeStatus::will_update;
    else
        node.status = NodeStatus::stays;
}

int installed_candidate(const GraphNode& node)
{
    for (int index : node.candidates) {
        if (node.record.manifest.entries[size_t(index)].version == node.record.current_version)
            return index;
    }
    return -1;
}

} // namespace

bool resolve(Graph& graph, int max_states)
{
    size_t name_count = 0;
    std::vector<SearchNode> nodes = make_search_nodes(graph, name_count);
    drop_hopeless(nodes, name_count);
    std::vector<int> result;
    switch (search(nodes, name_count, max_states, result)) {
    case Outcome::found:
        for (size_t i = 0; i < nodes.size(); ++i)
            settle(*nodes[i].node, nodes[i].choices[size_t(result[i])].entry);
        return true;
    case Outcome::exhausted:
        for (SearchNode& search : nodes)
            settle(*search.node, -1);
        return true;
    case Outcome::gave_up:
        qWarning("updater: gave up resolving versions after %i states; keeping the installed versions",
                 max_states);
        for (SearchNode& search : nodes)
            settle(*search.node, installed_candidate(*search.node));
        return false;
    }
    return false;
}

bool resolve_beside(Graph& graph, const Graph& staying)
{
    const size_t own = graph.size();
    for (const GraphNode& node : staying) {
        GraphNode fixed = node;
        fixed.candidates = {node.chosen};
        graph.push_back(std::move(fixed));
    }
    const bool resolved = resolve(graph);
    graph.resize(own);
    return resolved;
}

} // namespace luma::updater
