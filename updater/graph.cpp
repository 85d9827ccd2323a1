/*
 * Builds one node per component from its manifest's entries, keeping as candidates, newest first,
 * the entries that offer the required method and pass the version test. resolve then sets each
 * node's choice and status. prepare_graph runs both steps and keeps only the nodes that will
 * update.
 */
#include "graph.h"

#include "resolve.h"

#include <QElapsedTimer>

#include <algorithm>
#include <iterator>

namespace luma::updater {

namespace {

bool is_candidate(const ComponentRecord& record, const ManifestEntry& entry, const QString& method,
                  const QVersionNumber& ignored)
{
    const QByteArray id = record.id.toUtf8();
    const QByteArray version = entry.version.toString().toUtf8();
    if (!entry.methods.contains(method)) {
        qDebug("%s updater: skipping entry %s as it doesn't have the required method %s",
               id.constData(), version.constData(), qUtf8Printable(method));
        return false;
    }
    const QVersionNumber& current = record.current_version;
    // The installed version always stays a candidate, even when it is ignored. Example: with 1.2
    // installed and 1.4 ignored, 1.2 and 1.5 pass, while 1.1, 1.3 and 1.4 do not. A null ignored
    // version rules nothing out beyond the versions older than the installed one.
    if (entry.version != current && (entry.version < current || entry.version <= ignored)) {
        qDebug("%s updater: skipping entry %s (current version=%s, ignored version=%s)",
               id.constData(), version.constData(), qUtf8Printable(current.toString()),
               qUtf8Printable(ignored.toString()));
        return false;
    }
    return true;
}

} // namespace

const ManifestEntry* GraphNode::chosen_entry() const
{
    return chosen < 0 ? nullptr : &record.manifest.entries[size_t(chosen)];
}

Graph make_graph(std::vector<ComponentRecord> records, const IgnoredVersions& ignored)
{
    Graph graph;
    for (ComponentRecord& record : records) {
        const QString method = record.required_method();
        const QVersionNumber ignored_version = ignored.value(record.id);
        GraphNode node;
        const auto& entries = record.manifest.entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (is_candidate(record, entries[i], method, ignored_version))
                node.candidates.push_back(int(i));
        }
        if (node.candidates.empty()) {
            qDebug("%s updater: skipping component as it has no candidate entries",
                   qUtf8Printable(record.id));
            continue;
        }
        // stable_sort keeps manifest order among equal versions.
        std::stable_sort(node.candidates.begin(), node.candidates.end(), [&](int a, int b) {
            return entries[size_t(a)].version > entries[size_t(b)].version;
        });
        // The record is moved only after sorting, because the comparator reads entries through the
        // record still in records.
        node.record = std::move(record);
        graph.push_back(std::move(node));
    }
    return graph;
}

Graph prepare_graph(std::vector<ComponentRecord> records, const IgnoredVersions& ignored, Graph* staying)
{
    QElapsedTimer timer;
    timer.start();
    Graph graph = make_graph(std::move(records), ignored);
    resolve(graph);
    const auto stays = [](const GraphNode& node) { return node.status == NodeStatus::stays; };
    // staying gets copies before the erase below removes stays and unresolved nodes from graph.
    if (staying)
        std::copy_if(graph.begin(), graph.end(), std::back_inserter(*staying), stays);
    std::erase_if(graph, [](const GraphNode& node) { return node.status != NodeStatus::will_update; });
    qInfo("Perf updater: prepared graph for %i component(s) in %ims", int(graph.size()),
          int(timer.elapsed()));
    return graph;
}

bool has_updates(const Graph& graph)
{
    // A skipped node is not installed: accepting a window where everything was skipped must
    // not hand off (and quit for) an empty update.
    return std::any_of(graph.begin(), graph.end(), [](const GraphNode& node) {
        return node.status == NodeStatus::will_update && !node.skip;
    });
}

} // namespace luma::updater
