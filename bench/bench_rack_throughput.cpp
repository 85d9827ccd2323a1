// Events per second through a rack of ten built-in nodes (a compare and four evaluates,
// twice) fed from another thread: a burst of 100,000 events, and one event at a time where
// the rack's last node fires the next one. Also what queued events cost in memory.
#include "bench_widgets_main.h"

#include "engine/command_manager.h"
#include "engine/handles.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "engine/rack_manager.h"
#include "lui/page.h"
#include "model/project.h"
#include "nodes/builtin_nodes.h"
#include "pluginhost/host_plugin.h"

#include <malloc.h>
#include <sys/resource.h>

#include <thread>

namespace {

using namespace luma;

constexpr int64_t burst = 100000;

// What the rack's last node (a C kind) does with the events that reach it.
struct Finish {
    int64_t arrived = 0;
    // One at a time: the number of events to run; each arrival fires the next one.
    int64_t chained = 0;
    luma_sink* rack = nullptr;
} finish;

luma_event* new_event()
{
    luma_event* event = luma_event_create();
    luma_event_set(event, "n", "5");
    return event;
}

void* create_finish(luma_node* node)
{
    return node;
}

void arrive(void*, luma_event* event)
{
    luma_event_destroy(event);
    if (++finish.arrived < finish.chained) {
        luma_event* next = new_event();
        luma_event_post(finish.rack, next);
        luma_event_destroy(next);
    }
}

void add_node(model::Project& project, model::Children& rack, const char* kind,
              const QList<std::pair<const char*, model::PropertyValue>>& properties)
{
    const QUuid id = QUuid::createUuid();
    auto node = std::make_unique<model::Node>(QString::fromLatin1(kind));
    for (const auto& [key, value] : properties)
        node->properties().find_or_create(QString::fromLatin1(key))->set(value);
    project.add_node(id, std::move(node));
    rack.insert(rack.size(), id);
}

// The rack, its project and its pages, attached as the program attaches them.
class TenNodeRack {
public:
    TenNodeRack()
    {
        host_ = pluginhost::make_host_plugin({}, {});
        luma_load own = registry_.start_load(host_->info);
        nodes::load_builtin_nodes(&own);
        registry_.commit(own);
        engine::PluginInfo bench_info;
        bench_info.id = QStringLiteral("bench");
        luma_load load = registry_.start_load(bench_info);
        luma_node_def def{};
        def.id = "bench.finish";
        def.create = create_finish;
        def.on_event = arrive;
        luma_register_node(&load, &def);
        registry_.commit(load);

        const QUuid rack_id = QUuid::createUuid();
        project_.add_rack(rack_id, std::make_unique<model::Rack>());
        project_.profile().insert(0, rack_id);
        model::Children& top = project_.rack(rack_id)->children();
        using model::PropertyValue;
        for (const char* key : {"n", "a"}) {
            add_node(project_, top, "io.ostrand.compare",
                     {{"!property", PropertyValue::string(key)},
                      {"io.ostrand.compare.comparetype", PropertyValue::integer(0)},
                      {"!value", PropertyValue::string(key == QByteArray("n") ? "5" : "51")}});
            for (const char* evaluated : {"a", "b", "c", "d"}) {
                add_node(project_, top, "io.ostrand.evaluate",
                         {{"!key", PropertyValue::string(evaluated)},
                          {"!expr", PropertyValue::string("{n}1")}});
            }
        }
        add_node(project_, top, "bench.finish", {});
        manager_ = std::make_unique<engine::ProjectManager>(project_, registry_, commands_);
        lui::attach_node_pages(*manager_);
        // Each node reads its settings in its first page pass.
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
        finish.rack = engine::to_handle(&manager_->rack_manager(rack_id)->sink());
    }

private:
    std::unique_ptr<pluginhost::Plugin> host_;
    engine::NodeRegistry registry_;
    model::Project project_;
    engine::CommandManager commands_;
    std::unique_ptr<engine::ProjectManager> manager_;
};

TenNodeRack& rack()
{
    static TenNodeRack made;
    return made;
}

void run_until_arrived(int64_t count)
{
    while (finish.arrived < count)
        QCoreApplication::processEvents();
}

void feed(int64_t count)
{
    for (int64_t i = 0; i < count; ++i) {
        luma_event* event = new_event();
        luma_event_post(finish.rack, event);
        luma_event_destroy(event);
    }
}

void post_from_thread(int64_t count)
{
    std::thread(feed, count).join();
}

double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_TenNodeRackBurst(benchmark::State& state)
{
    rack();
    for (auto _ : state) {
        finish = {0, 0, finish.rack};
        std::thread feeder(feed, burst);
        run_until_arrived(burst);
        feeder.join();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_TenNodeRackBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenNodeRackOneAtATime(benchmark::State& state)
{
    rack();
    const int64_t events = 10000;
    for (auto _ : state) {
        finish = {0, events, finish.rack};
        post_from_thread(1);
        run_until_arrived(events);
    }
    state.SetItemsProcessed(state.iterations() * events);
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_TenNodeRackOneAtATime)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 events queued at once before any is delivered: the allocator's bytes in use per
// queued event, and the process's peak memory.
void BM_TenNodeRackQueued(benchmark::State& state)
{
    rack();
    double per_event = 0;
    for (auto _ : state) {
        finish = {0, 0, finish.rack};
        const size_t before = mallinfo2().uordblks;
        post_from_thread(burst);
        per_event = double(mallinfo2().uordblks - before) / double(burst);
        run_until_arrived(burst);
    }
    state.SetItemsProcessed(state.iterations() * burst);
    state.counters["bytes_per_queued_event"] = per_event;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}
BENCHMARK(BM_TenNodeRackQueued)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

LUMA_BENCHMARK_WIDGETS_MAIN()
