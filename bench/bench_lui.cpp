// Rebuilding a property page whose values did not change: the cost of the pass that runs
// after every edit, and proof that it creates and writes no widget; against the same pass
// of a page nobody looks at.
#include "bench_widgets_main.h"

#include "engine/property_commands.h"
#include "lui/generate_context.h"
#include "lui/page_view.h"
#include "lui/widget_stats.h"

#include <QWidget>

#include <string>

namespace {

// 40 fields of mixed kinds, in groups and columns, as a busy node page has them.
void build_forty(luma_ui* ui)
{
    static const char* const options[] = {"a", "b", "c"};
    const luma_color grey = {0.5, 0.5, 0.5};
    lui_label(ui, nullptr, "Settings");
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i);
        lui_start_group(ui, "Group");
        lui_text(ui, ("text" + n).c_str(), "Text", "value");
        lui_int(ui, ("int" + n).c_str(), "Int", 4, 0, 100);
        lui_float(ui, ("float" + n).c_str(), "Float", 0.25, 0, 1);
        lui_checkbox(ui, ("check" + n).c_str(), "Check", true);
        lui_end_group(ui);
        lui_start_columns(ui, "Columns");
        lui_select(ui, ("select" + n).c_str(), nullptr, options, nullptr, 3, 1);
        lui_slider(ui, ("slider" + n).c_str(), nullptr, 5, 0, 10, 1);
        lui_end_columns(ui);
        lui_color(ui, ("color" + n).c_str(), "Colour", grey);
        lui_hotkey(ui, ("hotkey" + n).c_str(), "Hotkey", "Ctrl+K");
    }
    lui_separator(ui);
    lui_radio_group(ui, "radio", "Radio", options, 3, 0);
    lui_open_file(ui, "file", "File", "*", "a.txt");
}

// Rebuilds the page of forty fields, on screen (range 1) or not (range 0: the pass every
// node's page runs without widgets, the baseline of the other).
void BM_RebuildUnchanged(benchmark::State& state)
{
    using namespace luma;
    model::PropertyCollection collection;
    engine::PropertyCollectionCommandManager commands(collection);
    engine::PropertySurface surface(collection, QStringLiteral("io.bench."));
    lui::attach_collection_page(surface, commands);
    QObject::connect(&surface, &engine::PropertySurface::build, [](lui::GenerateContext& context) {
        build_forty(reinterpret_cast<luma_ui*>(&context));
    });
    surface.rebuild();
    lui::PageView view;
    if (state.range(0)) {
        view = lui::show_page(surface);
        view.widget()->show();
    }
    QCoreApplication::processEvents();

    const lui::WidgetStats before = lui::widget_stats();
    for (auto _ : state)
        surface.rebuild();
    const lui::WidgetStats& after = lui::widget_stats();
    state.counters["widgets_created"] = double(after.created - before.created);
    state.counters["widget_writes"] = double(after.written - before.written);
    state.counters["elements"] = 44;
}
BENCHMARK(BM_RebuildUnchanged)->ArgName("shown")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

LUMA_BENCHMARK_WIDGETS_MAIN();
