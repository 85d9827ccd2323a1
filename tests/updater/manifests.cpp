/*
 * Turns the compact manifest lines of manifests.h into updater graphs and back into text.
 * component parses one line into a ComponentRecord, reusing the single-step method array that
 * manifest_entry builds; graph_of hands the records to updater::make_graph and then sets each
 * node's skip flag from its line; describe flattens a graph to "id:version:status" words so a test
 * can compare one string.
 */
#include "manifests.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace luma::test {

// The step has only the right shape: file names follow the version, the sha256 is 64 zero
// characters and the size is 1.
QJsonObject manifest_entry(const QString& version, const QString& method)
{
    const QJsonObject step{{"download", "payload-" + version + ".tar.gz"}, {"destination", "payload.tar.gz"},
                           {"sha256", QString(64, '0')}, {"size", 1}};
    return {{"version", version}, {"descriptionUrl", "changes-" + version + ".txt"},
            {"methods", QJsonObject{{method, QJsonArray{step}}}}};
}

// Example: "app 1.0 skip | 2.0 +api:3 -core:1.2" gives id "app", name "APP", installed 1.0, and
// one entry 2.0 that provides api 3 and requires core 1.2. Any word not starting with '+' counts
// as a requirement, and mid(1) drops its first character whatever it is.
updater::ComponentRecord component(const QString& line)
{
    QStringList parts = line.split('|');
    QStringList head = parts.takeFirst().split(' ', Qt::SkipEmptyParts);
    updater::ComponentRecord record;
    record.id = head.value(0);
    record.name = record.id.toUpper();
    record.current_version = QVersionNumber::fromString(head.value(1));
    record.manifest_url = "https://updates.invalid/" + record.id + "/manifest.json#m";
    for (const QString& text : parts) {
        const QStringList words = text.split(' ', Qt::SkipEmptyParts);
        updater::ManifestEntry entry;
        entry.version = QVersionNumber::fromString(words.value(0));
        entry.methods.insert("m", manifest_entry(words.value(0)).value("methods").toObject().value("m").toArray());
        for (const QString& word : words.mid(1)) {
            const QStringList pair = word.mid(1).split(':');
            (word.startsWith('+') ? entry.provides : entry.requirements)
                .insert(pair.value(0), QVersionNumber::fromString(pair.value(1)));
        }
        record.manifest.entries.push_back(entry);
    }
    return record;
}

// Skip flags are matched by index, node i taking line i, and " skip" must follow a space in the
// head part.
updater::Graph graph_of(const QStringList& lines)
{
    std::vector<updater::ComponentRecord> records;
    for (const QString& line : lines)
        records.push_back(component(line));
    updater::Graph graph = updater::make_graph(std::move(records), {});
    for (size_t i = 0; i < graph.size(); ++i)
        graph[i].skip = lines[int(i)].section('|', 0, 0).contains(QLatin1String(" skip"));
    return graph;
}

// The status is printed as its integer value, e.g. "app:2.0:1".
QString describe(const updater::Graph& graph)
{
    QStringList nodes;
    for (const updater::GraphNode& node : graph) {
        const auto* entry = node.chosen_entry();
        nodes << QStringLiteral("%1:%2:%3").arg(node.record.id, entry ? entry->version.toString() : "-")
                     .arg(int(node.status));
    }
    return nodes.join(' ');
}

} // namespace luma::test
