#include "node_role.h"

namespace luma::updater {

namespace {

bool installs(const GraphNode& node)
{
    return node.status == NodeStatus::will_update && !node.skip;
}

// The best version of name the chosen entries provide.
QVersionNumber provided(const Graph& graph, const QString& name)
{
    QVersionNumber best;
    for (const GraphNode& node : graph) {
        const ManifestEntry* entry = node.chosen_entry();
        if (!entry || (node.skip && entry->version != node.record.current_version))
            continue;
        const QVersionNumber version = entry->provides.value(name);
        best = std::max(best, version);
    }
    return best;
}

QString provider_name(const Graph& graph, const QString& name)
{
    for (const GraphNode& node : graph) {
        for (int index : node.candidates) {
            if (node.record.manifest.entries[size_t(index)].provides.contains(name))
                return node.record.name;
        }
    }
    return name;
}

} // namespace

QVersionNumber offered_version(const GraphNode& node)
{
    if (const ManifestEntry* entry = node.chosen_entry())
        return entry->version;
    return node.record.manifest.entries[size_t(node.candidates.front())].version;
}

NodeRole node_role(const Graph& graph, size_t index)
{
    const GraphNode& node = graph[index];
    if (node.skip)
        return {NodeRole::skipped, {}};
    if (node.status != NodeStatus::will_update) {
        const ManifestEntry& newest = node.record.manifest.entries[size_t(node.candidates.front())];
        for (auto it = newest.requirements.begin(); it != newest.requirements.end(); ++it) {
            if (provided(graph, it.key()) < it.value())
                return {NodeRole::held_back, provider_name(graph, it.key())};
        }
        return {NodeRole::held_back, {}};
    }
    const ManifestEntry& mine = *node.chosen_entry();
    for (size_t other = 0; other < graph.size(); ++other) {
        if (other == index || !installs(graph[other]))
            continue;
        const VersionMap& needs = graph[other].chosen_entry()->requirements;
        for (auto it = needs.begin(); it != needs.end(); ++it) {
            if (mine.provides.value(it.key()) >= it.value())
                return {NodeRole::required, graph[other].record.name};
        }
    }
    return {NodeRole::will_install, {}};
}

} // namespace luma::updater
