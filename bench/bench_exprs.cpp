// The cost of evaluating a short template over a chat-sized event, against building the same
// text by hand from the same two lookups.
#include "bench_main.h"
#include "luma.h"

#include <QByteArray>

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

} // namespace

LUMA_BENCHMARK_MAIN();
