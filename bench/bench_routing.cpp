// The cost of one hop of an event through a rack, against a plain chain of posted events:
// chains of K links, with one event or a thousand events travelling at once.
#include "bench_main.h"

#include "engine/handles.h"
#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/rack_manager.h"
#include "model/project.h"

#include <memory>
#include <vector>

namespace {

// Events that reached the end of a chain in the current round; both benchmarks count into it and
// run_until_arrived resets it.
int64_t arrived = 0;

void run_until_arrived(int64_t count)
{
    // Spins the event loop until every event of the round has arrived, then zeroes the count so
    // the next iteration starts from nothing.
    while (arrived < count)
        QCoreApplication::processEvents();
    arrived = 0;
}

// A plain object that re-posts what it receives to the next one.
class Link : public QObject {
public:
    Link* next = nullptr;
    // Only QEvent::User events are relayed; every other event goes to QObject's own handling. Each
    // hop posts a fresh event to the next link, and the link with no next counts an arrival
    // instead.
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (next)
            QCoreApplication::postEvent(next, new QEvent(QEvent::User));
        else
            ++arrived;
        return true;
    }
};

// Arguments: chain length, events in flight.
void chain_arguments(benchmark::internal::Benchmark* bench)
{
    // Four runs: 10 or 100 links, each with 1 or 1000 events in flight.
    bench->ArgNames({"links", "in_flight"});
    for (int64_t links : {10, 100}) {
        for (int64_t in_flight : {1, 1000})
            bench->Args({links, in_flight});
    }
}

void BM_QtPostedChain(benchmark::State& state)
{
    // The vector is sized once and never grows, so the next pointers into it stay valid for the
    // whole benchmark.
    std::vector<Link> links(size_t(state.range(0)));
    for (size_t i = 0; i + 1 < links.size(); ++i)
        links[i].next = &links[i + 1];
    const int64_t in_flight = state.range(1);
    for (auto _ : state) {
        for (int64_t i = 0; i < in_flight; ++i)
            QCoreApplication::postEvent(&links.front(), new QEvent(QEvent::User));
        run_until_arrived(in_flight);
    }
    // Items are hops: 100 links with 1000 events in flight count 100,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * state.range(0) * in_flight);
}
BENCHMARK(BM_QtPostedChain)->Apply(chain_arguments);

// A node kind that passes every event to its next sibling.
void* create_pass(luma_node* node)
{
    return node;
}

void pass_on(void* instance, luma_event* event)
{
    // Posting to the parent sink makes the rack route the event to the node's next sibling; the
    // handle it was given is destroyed afterwards either way.
    luma_event_post(luma_node_parent_sink(static_cast<luma_node*>(instance)), event);
    luma_event_destroy(event);
}

void BM_RackChain(benchmark::State& state)
{
    using namespace luma;
    engine::NodeRegistry registry;
    // A registry holding the single pass kind, so every node in the chain uses it.
    luma_load load = registry.start_load({});
    luma_node_def def{};
    def.id = "bench.pass";
    def.create = create_pass;
    def.on_event = pass_on;
    luma_register_node(&load, &def);
    registry.commit(load);

    model::Project project;
    const QUuid rack_id = QUuid::createUuid();
    project.add_rack(rack_id, std::make_unique<model::Rack>());
    engine::NodeManagers managers;
    // owned keeps the managers alive for the benchmark; managers is the id-to-manager map the rack
    // router looks up.
    std::vector<std::unique_ptr<engine::NodeManager>> owned;
    for (int i = 0; i < state.range(0); ++i) {
        const QUuid id = QUuid::createUuid();
        project.add_node(id, std::make_unique<model::Node>("bench.pass"));
        // Inserting at i appends, so the rack's children run in creation order.
        project.rack(rack_id)->children().insert(size_t(i), id);
        owned.push_back(std::make_unique<engine::NodeManager>(*project.node(id), registry));
        owned.back()->setup(true);
        managers.insert(id, owned.back().get());
    }
    // Only the last node's emission counts an arrival: its passing on finds no sibling and leaves
    // the rack.
    QObject::connect(owned.back().get(), &engine::NodeManager::emitted, [] { ++arrived; });
    engine::RackManager rack(rack_id, *project.rack(rack_id), managers);
    luma_sink* sink = engine::to_handle(&rack.sink());
    // One event is posted in_flight times per iteration and destroyed once, after the loop.
    luma_event* event = luma_event_create();
    luma_event_set(event, "key", "value");

    const int64_t in_flight = state.range(1);
    for (auto _ : state) {
        for (int64_t i = 0; i < in_flight; ++i)
            luma_event_post(sink, event);
        run_until_arrived(in_flight);
    }
    luma_event_destroy(event);
    state.SetItemsProcessed(state.iterations() * state.range(0) * in_flight);
}
BENCHMARK(BM_RackChain)->Apply(chain_arguments);

} // namespace

LUMA_BENCHMARK_MAIN();
