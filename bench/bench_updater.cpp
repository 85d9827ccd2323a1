// Version resolution on generated graphs of 50 components with 20 versions each: requirements
// that can all be met, one that nobody can meet, and newest versions that conflict pairwise.
// Each against the cost of building the same graph, which every check pays anyway.
#include "bench_main.h"

#include "updater/graph.h"
#include "updater/resolve.h"

#include <QRandomGenerator>

namespace {

using namespace luma::updater;

constexpr int components = 50;
constexpr int versions = 20;

QString name(int c) { return QStringLiteral("c%1").arg(c); }
QVersionNumber version(int v) { return QVersionNumber(1, v); }

enum class Shape { satisfiable, one_unmeetable, conflicting };

std::vector<ComponentRecord> records(Shape shape)
{
    QRandomGenerator random(7);
    std::vector<ComponentRecord> out;
    for (int c = 0; c < components; ++c) {
        ComponentRecord record;
        record.id = name(c);
        record.current_version = version(0);
        record.manifest_url = QStringLiteral("https://updates.invalid/%1/manifest.json#m").arg(record.id);
        for (int v = 0; v < versions; ++v) {
            ManifestEntry entry;
            entry.version = version(v);
            entry.methods.insert(QStringLiteral("m"), {});
            entry.provides.insert(name(c), version(v));
            // Up to three other components at a version at most as new as this one: the
            // newest of everything meets every requirement.
            for (int r = 0; r < 3; ++r) {
                const int other = int(random.bounded(components));
                if (other != c)
                    entry.requirements.insert(name(other), version(int(random.bounded(v + 1))));
            }
            if (shape == Shape::conflicting && c < 8 && v >= versions - 3)
                entry.requirements.insert(QStringLiteral("slot%1").arg(c), QVersionNumber(1));
            record.manifest.entries.push_back(entry);
        }
        if (shape == Shape::one_unmeetable && c == 0)
            record.manifest.entries.back().requirements.insert(QStringLiteral("nobody"), QVersionNumber(1));
        if (shape == Shape::conflicting && c == components - 1) {
            // Each version offers one of eight slots: of the eight components whose newest
            // versions each want their own slot, only one can have it, which only complete
            // assignments show.
            for (int v = 0; v < versions; ++v)
                record.manifest.entries[size_t(v)].provides.insert(QStringLiteral("slot%1").arg(v % 8), QVersionNumber(1));
        }
        out.push_back(std::move(record));
    }
    return out;
}

void BM_BuildGraph(benchmark::State& state)
{
    const auto input = records(Shape(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(make_graph(input, {}));
}

void BM_Resolve(benchmark::State& state)
{
    const auto input = records(Shape(state.range(0)));
    const Graph graph = make_graph(input, {});
    for (auto _ : state) {
        Graph copy = graph;
        benchmark::DoNotOptimize(resolve(copy));
    }
}

} // namespace

BENCHMARK(BM_BuildGraph)->Arg(int(Shape::satisfiable))->Arg(int(Shape::one_unmeetable))->Arg(int(Shape::conflicting))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Resolve)->Arg(int(Shape::satisfiable))->Arg(int(Shape::one_unmeetable))->Arg(int(Shape::conflicting))->Unit(benchmark::kMillisecond);

LUMA_BENCHMARK_MAIN()
