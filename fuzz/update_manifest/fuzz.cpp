// Fuzz entry for update manifests: the reader, and for a manifest it accepts, the graph and
// the version resolution over two components offering the same entries, which must end
// within the search bound whatever the entries require.
#include "../quiet_log.h"

#include "updater/graph.h"
#include "updater/resolve.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    using namespace luma::updater;
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<Manifest> manifest = read_manifest(body, QStringLiteral("a"));
    if (!manifest)
        return 0;
    std::vector<ComponentRecord> records(2);
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].id = i == 0 ? QStringLiteral("a") : QStringLiteral("b");
        records[i].current_version = QVersionNumber(1);
        records[i].manifest_url = QStringLiteral("https://updates.invalid/manifest.json");
        records[i].manifest = *manifest;
    }
    Graph graph = make_graph(std::move(records), {{QStringLiteral("b"), QVersionNumber(2)}});
    resolve(graph, 1000);
    for (const GraphNode& node : graph) {
        if ((node.chosen < 0) != (node.status == NodeStatus::unresolved))
            std::abort();
    }
    return 0;
}
