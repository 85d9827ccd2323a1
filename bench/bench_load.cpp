// Opening a large project as the program does: a manager, an instance and a page for every
// node, each page running its first pass (that is how a node reads its settings). Memory
// per node comes from the allocator's statistics, against the same racks holding no nodes;
// time is set against reading the same project from its file.
//
// Measured (Release, 10,000 nodes) when the model's values, lists and routers were QObjects
// with connections of their own, against one notifier per project, a router table per rack
// and pages watching through one connection: a compare node 10.1 KB (model 3.4, managers
// 4.9, pages 1.8) against 3.0 KB (0.6, 1.7, 0.7); a node of a missing kind 5.0 KB against
// 1.9 KB; opening a compare project 1.18 against 0.80 of reading it.
#include "bench_widgets_main.h"

#include "engine/command_manager.h"
#include "engine/event_sink.h"
#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "lui/page_view.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "nodes/builtin_nodes.h"
#include "project/project_file.h"

#include <QElapsedTimer>
#include <QTimer>

#include <malloc.h>

#include <array>
#include <vector>

namespace {

using namespace luma;

constexpr int racks = 100;
constexpr int nodes_per_rack = 100; // 4 top-level nodes with 4 children with 5 children each

enum Mix { Compare, Mixed, Unknown };

// Kinds of the mixed project: filters, operators, timing and flow kinds, and one kind no
// plugin registers (a node whose plugin is missing).
constexpr std::array mixed_kinds{
    "io.ostrand.compare", "io.ostrand.evaluate",  "io.ostrand.delay",
    "io.ostrand.fork",    "io.ostrand.sequential", "io.ostrand.countblock",
    "io.ostrand.stop",    "io.ostrand.ratelimitqueue", "io.ostrand.debounce",
    "io.missing.kind",
};

QByteArray project_document(Mix mix, bool with_nodes)
{
    model::Project project;
    int serial = 0;
    const auto add_node = [&](model::Children& parent) -> model::Children& {
        const char* kind = mix == Compare   ? "io.ostrand.compare"
                           : mix == Unknown ? "io.missing.kind"
                                            : mixed_kinds[size_t(serial) % mixed_kinds.size()];
        auto node = std::make_unique<model::Node>(QString::fromLatin1(kind));
        // A compare node's settings as its page stores them: a text comparison.
        if (node->impl_id() == QLatin1String("io.ostrand.compare")) {
            auto& properties = node->properties();
            properties.find_or_create("!property")->set(model::PropertyValue::string("twitch message"));
            properties.find_or_create("io.ostrand.compare.comparetype")->set(model::PropertyValue::integer(serial % 2));
            properties.find_or_create("!value")
                ->set(model::PropertyValue::string("!command" + QByteArray::number(serial)));
        }
        ++serial;
        const QUuid id = QUuid::createUuid();
        model::Children& children = node->children();
        project.add_node(id, std::move(node));
        parent.insert(parent.size(), id);
        return children;
    };
    for (int r = 0; r < racks; ++r) {
        const QUuid rack_id = QUuid::createUuid();
        auto rack = std::make_unique<model::Rack>();
        rack->set_name(QStringLiteral("Rack %1").arg(r));
        model::Children& top = rack->children();
        project.add_rack(rack_id, std::move(rack));
        project.profile().insert(project.profile().size(), rack_id);
        for (int a = 0; with_nodes && a < 4; ++a) {
            model::Children& second = add_node(top);
            for (int b = 0; b < 4; ++b) {
                model::Children& third = add_node(second);
                for (int c = 0; c < 5; ++c)
                    add_node(third);
            }
        }
    }
    return project::project_document(project);
}

size_t heap_in_use()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

const engine::NodeRegistry& registry()
{
    static const auto made = [] {
        auto registry = std::make_unique<engine::NodeRegistry>();
        luma_load load = registry->start_load({});
        nodes::load_builtin_nodes(&load);
        registry->commit(load);
        return registry;
    }();
    return *made;
}

// Keeps the warning of every node of a missing kind out of the tables while it lives.
class QuietUnknownNodes {
public:
    QuietUnknownNodes() : previous_(qInstallMessageHandler(filter)) {}
    ~QuietUnknownNodes() { qInstallMessageHandler(previous_); }

private:
    static void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (!text.startsWith(QLatin1String("Unknown node")))
            luma_bench_quiet_log(type, context, text);
    }
    QtMessageHandler previous_;
};

std::unique_ptr<model::Project> read(const QByteArray& document)
{
    auto project = std::make_unique<model::Project>();
    model::IdMapper identity;
    if (project::read_project(document, *project, identity) != project::read_ok)
        qFatal("the generated project does not read");
    return project;
}

// Opens the project as the program does and lets every first page pass run.
std::unique_ptr<engine::ProjectManager> open(model::Project& project,
                                             engine::CommandManager& commands)
{
    auto manager = std::make_unique<engine::ProjectManager>(project, registry(), commands);
    lui::attach_node_pages(*manager);
    QCoreApplication::processEvents();
    return manager;
}

struct Footprint {
    double project = 0;  // the model as read
    double managers = 0; // the managers and instances above it
    double pages = 0;    // the pages, after every first pass
    double shown = 0;    // the widgets of shown_pages pages on screen
};

constexpr int shown_pages = 100;

Footprint footprint(const QByteArray& document)
{
    engine::CommandManager commands;
    const size_t start = heap_in_use();
    std::unique_ptr<model::Project> project = read(document);
    const size_t read_done = heap_in_use();
    engine::ProjectManager manager(*project, registry(), commands);
    const size_t managed = heap_in_use();
    lui::attach_node_pages(manager);
    QCoreApplication::processEvents();
    const size_t opened = heap_in_use();
    std::vector<lui::PageView> views;
    for (engine::NodeManager* node : manager.node_managers()) {
        if (views.size() < shown_pages)
            views.push_back(lui::show_page(node->surface()));
    }
    const size_t shown = heap_in_use();
    return {double(read_done - start), double(managed - read_done), double(opened - managed),
            double(shown - opened)};
}

void BM_OpenProject(benchmark::State& state)
{
    const QuietUnknownNodes quiet;
    const Mix mix = Mix(state.range(0));
    const QByteArray document = project_document(mix, true);
    const QByteArray empty = project_document(mix, false);
    constexpr double nodes = racks * nodes_per_rack;

    qint64 read_ns = 0;
    qint64 open_ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<model::Project> project = read(document);
        read_ns += clock.nsecsElapsed();
        engine::CommandManager commands;
        state.ResumeTiming();
        clock.restart();
        std::unique_ptr<engine::ProjectManager> manager = open(*project, commands);
        open_ns += clock.nsecsElapsed();
        state.PauseTiming();
        manager.reset();
        project.reset();
        state.ResumeTiming();
    }

    // Measured after the timed runs, so that one-time allocations (translations, icons,
    // caches) are made already and count for neither project.
    const Footprint without = footprint(empty);
    const Footprint with = footprint(document);
    const double model = (with.project - without.project) / nodes;
    const double managers = (with.managers - without.managers) / nodes;
    const double pages = (with.pages - without.pages) / nodes;
    state.counters["bytes_per_node"] = model + managers + pages;
    state.counters["model_per_node"] = model;
    state.counters["managers_per_node"] = managers;
    state.counters["pages_per_node"] = pages;
    state.counters["shown_page_bytes"] = with.shown / shown_pages;
    state.counters["open_vs_read"] = double(open_ns) / double(read_ns);
    state.SetItemsProcessed(state.iterations() * int64_t(nodes));
}
BENCHMARK(BM_OpenProject)
    ->ArgName("kinds")
    ->Arg(Compare)
    ->Arg(Mixed)
    ->Arg(Unknown)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// What each object a node is made of costs, in heap bytes: the table behind the figures
// above. Each part is made parts_made times and measured as a whole.
constexpr int parts_made = 10'000;

template <typename Make>
double bytes_each(Make make)
{
    std::vector<std::shared_ptr<void>> kept;
    kept.reserve(parts_made);
    const size_t before = heap_in_use();
    for (int i = 0; i < parts_made; ++i)
        kept.push_back(make());
    return double(heap_in_use() - before) / parts_made;
}

void BM_NodeParts(benchmark::State& state)
{
    const QuietUnknownNodes quiet;
    QObject receiver;
    model::PropertyCollection collection;
    const auto definition = registry().find(QStringLiteral("io.ostrand.stop"));
    engine::EventSink sink;
    for (auto _ : state) {
        state.counters["qobject"] = bytes_each([] { return std::make_shared<QObject>(); });
        // A connection's cost, on the one QObject of the model.
        const double notifier = bytes_each([] { return std::make_shared<model::Notifier>(); });
        const auto connected = [&](int connections) {
            return bytes_each([&] {
                auto sender = std::make_shared<model::Notifier>();
                for (int i = 0; i < connections; ++i)
                    QObject::connect(sender.get(), &model::Notifier::property_changed, &receiver, [] {});
                return sender;
            });
        };
        const double one = connected(1);
        state.counters["first_connection"] = one - notifier;
        state.counters["next_connection"] = connected(2) - one;
        state.counters["property"] = bytes_each([] { return std::make_shared<model::Property>(); });
        state.counters["empty_node"] = bytes_each([] { return std::make_shared<model::Node>(); });
        // What a page's own rebuild timer would cost; the pages share one.
        state.counters["timer_with_connection"] = bytes_each([&] {
            auto timer = std::make_shared<QTimer>();
            QObject::connect(timer.get(), &QTimer::timeout, &receiver, [] {});
            return timer;
        });
        state.counters["event_sink"] = bytes_each([] { return std::make_shared<engine::EventSink>(); });
        state.counters["property_surface"] = bytes_each([&] {
            return std::make_shared<engine::PropertySurface>(collection, QString());
        });
        state.counters["node_instance"] = bytes_each([&] {
            return std::make_shared<engine::NodeInstance>(definition, sink, sink);
        });
        state.counters["node_manager_unknown_kind"] = bytes_each([] {
            auto node = std::make_shared<model::Node>(QStringLiteral("io.missing.kind"));
            auto manager = std::make_shared<engine::NodeManager>(*node, registry());
            manager->setup(true);
            return std::shared_ptr<void>(manager.get(), [node, manager](void*) {});
        }) - bytes_each([] { return std::make_shared<model::Node>(QStringLiteral("io.missing.kind")); });
    }
}
BENCHMARK(BM_NodeParts)->Iterations(1);

} // namespace

LUMA_BENCHMARK_WIDGETS_MAIN();
