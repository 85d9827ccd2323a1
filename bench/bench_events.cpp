// The cost of events: posting and delivering, and copy-on-write, each against what plain Qt
// does for the same job.
#include "bench_main.h"
#include "engine/event_handle.h"
#include "engine/handles.h"

#include <QHash>

namespace {

// The fields of a chat message; every benchmark in this file uses the same six pairs.
const std::pair<const char*, const char*> chat_keys[] = {
    {"twitch msg id", "b34ccfc7-4977-403a-8a94-33c6bac34fb8"},
    {"twitch login", "some_viewer"},
    {"twitch name", "Some_Viewer"},
    {"twitch message", "!scene gameplay please"},
    {"twitch msg action?", "false"},
    {"twitch msg highlighted?", "false"},
};

// A new event the caller must destroy.
luma_event* chat_event()
{
    luma_event* ev = luma_event_create();
    for (auto [key, value] : chat_keys)
        luma_event_set(ev, key, value);
    return ev;
}

// Accepts every event, so delivering one costs only the dispatch.
class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        benchmark::DoNotOptimize(e->type());
        return true;
    }
};

// The Qt reference for the next benchmark: one posted event allocated, queued and delivered per
// iteration.
void BM_QtPostedEvent(benchmark::State& state)
{
    Receiver receiver;
    for (auto _ : state) {
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents();
    }
    // Makes the report show events per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QtPostedEvent);

void BM_EventPostDeliver(benchmark::State& state)
{
    luma::engine::EventSink sink;
    QObject::connect(&sink, &luma::engine::EventSink::event_received,
                     [](const luma::engine::EventScope& event) {
                         benchmark::DoNotOptimize(event->count());
                     });
    // Events are posted through the sink's handle, as a plugin does.
    luma_sink* handle = luma::engine::to_handle(&sink);
    luma_event* ev = chat_event();
    for (auto _ : state) {
        // The same event is posted every iteration and delivered at once, so the queue never
        // grows.
        luma_event_post(handle, ev);
        QCoreApplication::sendPostedEvents();
    }
    // Destroyed only once the timed loop is done.
    luma_event_destroy(ev);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventPostDeliver);

// The Qt reference for the next benchmark: the copy shares the hash's data until insert detaches
// it, so each iteration pays for one full copy.
void BM_QHashCopySet(benchmark::State& state)
{
    QHash<QByteArray, QByteArray> shared;
    for (auto [key, value] : chat_keys)
        shared.insert(key, value);
    const QByteArray key("twitch message");
    const QByteArray value("changed");
    for (auto _ : state) {
        QHash<QByteArray, QByteArray> copy = shared;
        copy.insert(key, value);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_QHashCopySet);

// Clones the shared event and changes one key, as a node does before it passes an event on.
void BM_EventCloneSet(benchmark::State& state)
{
    luma_event* shared = chat_event();
    for (auto _ : state) {
        luma_event* copy = luma_event_clone(shared);
        luma_event_set(copy, "twitch message", "changed");
        benchmark::DoNotOptimize(luma_event_get(copy, "twitch message"));
        // Each clone is destroyed inside the loop, so freeing it is timed too.
        luma_event_destroy(copy);
    }
    luma_event_destroy(shared);
}
BENCHMARK(BM_EventCloneSet);

} // namespace

LUMA_BENCHMARK_MAIN();
