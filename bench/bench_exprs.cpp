// The cost of evaluating a short template over a chat-sized event, against building the same
// text by hand from the same two lookups; and of a translation with arguments.
#include "bench_main.h"
#include "luma.h"
#include "pluginhost/plugin.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

luma_event* greeting_event()
{
    luma_event* ev = luma_event_create();
    luma_event_set(ev, "msg id", "b34ccfc7-4977-403a-8a94-33c6bac34fb8");
    luma_event_set(ev, "login", "some_viewer");
    luma_event_set(ev, "user", "Some_Viewer");
    luma_event_set(ev, "message", "!scene gameplay please");
    luma_event_set(ev, "action?", "false");
    luma_event_set(ev, "highlighted?", "false");
    return ev;
}

void BM_ExpressionShort(benchmark::State& state)
{
    luma_event* ev = greeting_event();
    char buffer[256];
    for (auto _ : state) {
        luma_expression_str("Hello {user}! You said {message}", ev, buffer);
        benchmark::DoNotOptimize(buffer);
    }
    luma_event_destroy(ev);
}
BENCHMARK(BM_ExpressionShort);

// The floor: no template to read, only the appends and lookups the result needs.
void BM_StringConcatBaseline(benchmark::State& state)
{
    luma_event* ev = greeting_event();
    for (auto _ : state) {
        QByteArray text("Hello ");
        text += luma_event_get(ev, "user");
        text += "! You said ";
        text += luma_event_get(ev, "message");
        benchmark::DoNotOptimize(text.constData());
    }
    luma_event_destroy(ev);
}
BENCHMARK(BM_StringConcatBaseline);

// A translation with two arguments, as node names are made, through a component's locale.
void BM_TrWithArgs(benchmark::State& state)
{
    QTemporaryDir install;
    QDir().mkpath(install.filePath("locale"));
    QFile file(install.filePath("locale/en-US.ini"));
    file.open(QIODevice::WriteOnly);
    file.write("CompareNode.GtName.%1.%2 = %1 greater than %2\n");
    file.close();
    luma::pluginhost::Plugin record("io.example", install.path());
    luma_plugin* plugin = luma::pluginhost::to_handle(&record);
    char buffer[256];
    for (auto _ : state) {
        luma_tr* tr = luma_plugin_tr_arg(plugin, "CompareNode.GtName.%1.%2");
        luma_tr_str(tr, "twitch bits");
        luma_tr_float(tr, 100);
        luma_tr_end_str(tr, buffer);
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_TrWithArgs);

} // namespace

LUMA_BENCHMARK_MAIN();
