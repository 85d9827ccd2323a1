// Reading and writing a large project, against a reader that only tokenizes the document.
#include "bench_main.h"

#include "model/id_mapper.h"
#include "model/project.h"
#include "project/project_file.h"

#include <QXmlStreamReader>

namespace {

using namespace luma;

// 100 racks of 100 compare nodes each (4 top-level nodes with 4 children with 5 children
// each), three properties per node.
std::unique_ptr<model::Project> generated_project()
{
    auto project = std::make_unique<model::Project>();
    // serial counts nodes in creation order across the whole project: it sets the type value
    // (serial % 9, cycling 0 to 8) and suffixes the value string, so node 12 gets type 3 and value
    // "!command12".
    int serial = 0;
    // add_node creates a node with three properties, registers it with the project under a fresh
    // id, appends that id at the end of parent, and returns the new node's own children list so
    // the loops below can nest the next level under it.
    const auto add_node = [&](model::Children& parent) -> model::Children& {
        const QUuid id = QUuid::createUuid();
        auto node = std::make_unique<model::Node>(QStringLiteral("io.ostrand.compare"));
        auto& properties = node->properties();
        properties.find_or_create("io.ostrand.compare.key")->set(model::PropertyValue::string("twitch message"));
        properties.find_or_create("io.ostrand.compare.type")->set(model::PropertyValue::integer(serial % 9));
        properties.find_or_create("io.ostrand.compare.value")
            ->set(model::PropertyValue::string("!command" + QByteArray::number(serial++)));
        model::Children& children = node->children();
        project->add_node(id, std::move(node));
        parent.insert(parent.size(), id);
        return children;
    };
    for (int r = 0; r < 100; ++r) {
        const QUuid rack_id = QUuid::createUuid();
        auto rack = std::make_unique<model::Rack>();
        rack->set_name(QStringLiteral("Rack %1").arg(r));
        model::Children& top = rack->children();
        project->add_rack(rack_id, std::move(rack));
        // Racks are appended to the profile in creation order, so the document lists them as Rack
        // 0 to Rack 99.
        project->profile().insert(project->profile().size(), rack_id);
        for (int a = 0; a < 4; ++a) {
            model::Children& second = add_node(top);
            for (int b = 0; b < 4; ++b) {
                model::Children& third = add_node(second);
                // Per rack: 4 second-level nodes, 4 × 4 = 16 third-level nodes and 16 × 5 = 80
                // leaves, 100 in all, so 10,000 nodes and 30,000 properties overall.
                for (int c = 0; c < 5; ++c)
                    add_node(third);
            }
        }
    }
    return project;
}

const QByteArray& document()
{
    // Built once, on first call, and shared by all three benchmarks as their input and as the byte
    // count for throughput; the project it was written from is discarded afterwards.
    static const QByteArray bytes = project::project_document(*generated_project());
    return bytes;
}

void BM_TokenizeOnly(benchmark::State& state)
{
    for (auto _ : state) {
        QXmlStreamReader reader(document());
        while (!reader.atEnd())
            reader.readNext();
        // Observing hasError keeps the tokenizing loop from being optimized away.
        benchmark::DoNotOptimize(reader.hasError());
    }
    state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_TokenizeOnly)->Unit(benchmark::kMillisecond);

void BM_ReadProject(benchmark::State& state)
{
    for (auto _ : state) {
        auto project = std::make_unique<model::Project>();
        model::IdMapper identity;
        benchmark::DoNotOptimize(project::read_project(document(), *project, identity));
        // Destroying the 10,000-node project is left out of the timing, so only parsing and
        // building the model is measured.
        state.PauseTiming();
        project.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

void BM_WriteProject(benchmark::State& state)
{
    // The project is generated outside the loop so only serialization is timed; bytes processed
    // come from document(), which was written from a separately generated project of the same
    // shape.
    const auto project = generated_project();
    for (auto _ : state)
        benchmark::DoNotOptimize(project::project_document(*project));
    state.SetBytesProcessed(state.iterations() * document().size());
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

} // namespace

LUMA_BENCHMARK_MAIN();
