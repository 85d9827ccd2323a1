// The store and event families as a plugin written in C sees them.
#include "c_client.h"
#include "engine/event_handle.h"
#include "engine/handles.h"
#include "engine/run_queue.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cmath>
#include <cstring>
#include <memory>

using namespace luma::engine;
using luma::model::PropertyCollection;
using luma::model::PropertyValue;
using luma::engine::to_handle;

namespace {

// Members are built in declaration order: notifier, then address pointing at it, then collection,
// then a store writing under the prefix "k.".
struct Fixture {
    // The store writes into a node's collection of a project, whose notifier reports them.
    luma::model::Notifier notifier;
    // A fixed id, so the spy in store_set_replaces_kind_and_skips_unchanged can compare against
    // it.
    luma::model::Address address{&notifier, QUuid(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)};
    PropertyCollection collection{&address};
    PropertyStore store{"k.", collection};
    luma_store* handle() { return to_handle(&store); }
};

// Maps null to "(null)", so a null answer and an empty string compare differently.
QByteArray text(const char* s)
{
    return s ? QByteArray(s) : QByteArray("(null)");
}

} // namespace

class TestCInterface : public QObject {
    Q_OBJECT
private slots:
    void store_round_trip_from_c();
    void store_reads_of_other_kinds_are_neutral();
    void store_buffer_pointers();
    void store_set_replaces_kind_and_skips_unchanged();
    void store_null_handle_is_harmless();

    void event_handles_and_clones();
    void event_posted_then_changed_delivers_first_value();
    void event_post_from_many_threads();
    void engine_pass_tells_hops_apart();
};

void TestCInterface::store_round_trip_from_c()
{
    Fixture f;
    c_write_every_kind(f.handle());
    luma_store* s = f.handle();

    QCOMPARE(text(luma_store_get_string(s, "text")), QByteArray("hello"));
    // A string written as NULL reads back as empty, not null.
    QCOMPARE(text(luma_store_get_string(s, "nulltext")), QByteArray(""));
    QVERIFY(luma_store_get_bool(s, "flag"));
    QCOMPARE(luma_store_get_int(s, "count"), -7);
    QCOMPARE(luma_store_get_float(s, "ratio"), 0.25);
    const luma_vec2 v2 = luma_store_get_vec2(s, "point");
    QCOMPARE(v2.x, 1.5);
    QCOMPARE(v2.y, -2.0);
    const luma_vec3 v3 = luma_store_get_vec3(s, "position");
    QCOMPARE(v3.x, 1.0);
    QCOMPARE(v3.y, 2.0);
    QCOMPARE(v3.z, 3.0);
    const char* data = nullptr;
    // The explicit length 3 keeps the embedded nul.
    QCOMPARE(luma_store_get_buffer(s, "bytes", &data), 3);
    QCOMPARE(QByteArray(data, 3), QByteArray("a\0b", 3));
    // Length -1 stops at the first nul: "up to nul" is 9 bytes.
    QCOMPARE(luma_store_get_buffer(s, "cstring", &data), 9);
    QCOMPARE(QByteArray(data), QByteArray("up to nul"));

    // Stored under the prefix, "!" keys as written, in the order they were first written.
    QCOMPARE(f.collection.key_order(), QStringList({"k.text", "k.nulltext", "k.flag", "k.count",
        "k.ratio", "k.point", "k.position", "k.bytes", "k.cstring", "!shared"}));
    // Reading plain "shared" returns the value written under "!shared".
    QCOMPARE(luma_store_get_int(s, "shared"), 42);
}

void TestCInterface::store_reads_of_other_kinds_are_neutral()
{
    Fixture f;
    luma_store* s = f.handle();
    luma_store_set_int(s, "number", 5);
    luma_store_set_string(s, "word", "5");

    // A value of another kind reads as an empty string, while an absent key reads as null.
    QCOMPARE(text(luma_store_get_string(s, "number")), QByteArray(""));
    QCOMPARE(text(luma_store_get_string(s, "absent")), QByteArray("(null)"));
    QVERIFY(luma_store_has_int(s, "number"));
    QVERIFY(!luma_store_has_string(s, "number"));
    QVERIFY(!luma_store_has_float(s, "number"));
    QVERIFY(!luma_store_has_bool(s, "absent"));
    // Reads of the wrong kind, or of absent keys, give zero, false or zero vectors.
    QCOMPARE(luma_store_get_int(s, "word"), 0);
    QCOMPARE(luma_store_get_float(s, "number"), 0.0);
    QVERIFY(!luma_store_get_bool(s, "number"));
    const luma_vec3 v3 = luma_store_get_vec3(s, "number");
    QVERIFY(v3.x == 0 && v3.y == 0 && v3.z == 0);
    const luma_vec2 v2 = luma_store_get_vec2(s, "absent");
    QVERIFY(v2.x == 0 && v2.y == 0);
    // Colours have no reader of their own; they are not vec3s.
    f.collection.find_or_create("k.tint")->set(PropertyValue::color({1, 0, 0}));
    QVERIFY(!luma_store_has_vec3(s, "tint"));
}

void TestCInterface::store_buffer_pointers()
{
    Fixture f;
    luma_store* s = f.handle();
    luma_store_set_string(s, "word", "abc");

    const char* data = "untouched";
    // A string is not a buffer: length 0, with data set to an empty string.
    QCOMPARE(luma_store_get_buffer(s, "word", &data), 0);
    QVERIFY(data && *data == '\0');
    // An absent key gives 0 and sets data to null.
    QCOMPARE(luma_store_get_buffer(s, "absent", &data), 0);
    QCOMPARE(data, nullptr);
    QCOMPARE(luma_store_get_buffer(s, "word", nullptr), 0);

    // Null data with a nonzero length still creates a buffer, of length 0.
    luma_store_set_buffer(s, "empty", nullptr, 12);
    QVERIFY(luma_store_has_buffer(s, "empty"));
    QCOMPARE(luma_store_get_buffer(s, "empty", &data), 0);
}

void TestCInterface::store_set_replaces_kind_and_skips_unchanged()
{
    Fixture f;
    luma_store* s = f.handle();
    luma_store_set_float(s, "x", 1.0);
    // Created after the first write, so only the writes below are counted.
    QSignalSpy spy(&f.notifier, &luma::model::Notifier::property_changed);

    luma_store_set_float(s, "x", 1.0);
    QCOMPARE(spy.count(), 0);
    // Int 1 replaces float 1.0 and counts as a change although the numbers are equal.
    luma_store_set_int(s, "x", 1);
    QCOMPARE(spy.count(), 1);
    QVERIFY(luma_store_has_int(s, "x"));
    QVERIFY(!luma_store_has_float(s, "x"));
    luma_store_set_float(s, "x", NAN);
    luma_store_set_float(s, "x", NAN);
    // The first NaN replaces the int (2), and the second identical NaN is not skipped (3).
    QCOMPARE(spy.count(), 3);
    // Each signal carries the node id and the full prefixed key.
    QCOMPARE(spy.last(), QVariantList({QVariant::fromValue(f.address.id), QString("k.x")}));
}

void TestCInterface::store_null_handle_is_harmless()
{
    // Each call on a null handle does nothing and answers with a neutral value.
    luma_store_set_int(nullptr, "x", 1);
    QVERIFY(!luma_store_has_int(nullptr, "x"));
    QCOMPARE(luma_store_get_string(nullptr, "x"), nullptr);
    const char* data = "untouched";
    QCOMPARE(luma_store_get_buffer(nullptr, "x", &data), 0);
    QCOMPARE(data, nullptr);
}

void TestCInterface::event_handles_and_clones()
{
    luma_event* ev = luma_event_create();
    QCOMPARE(luma_event_count(ev), 0);
    luma_event_set(ev, "a", "1");
    luma_event_set(ev, "b", nullptr);
    luma_event_set(ev, "a", "2");
    // Setting "a" twice keeps one key, at the place of its first set; a null value reads back as
    // "".
    QCOMPARE(luma_event_count(ev), 2);
    QCOMPARE(text(luma_event_get_key(ev, 0)), QByteArray("a"));
    QCOMPARE(text(luma_event_get_key(ev, 1)), QByteArray("b"));
    QCOMPARE(luma_event_get_key(ev, 2), nullptr);
    // Indexes past the last key, up to UINT64_MAX, give null.
    QCOMPARE(luma_event_get_key(ev, UINT64_MAX), nullptr);
    QCOMPARE(text(luma_event_get(ev, "a")), QByteArray("2"));
    QCOMPARE(text(luma_event_get(ev, "b")), QByteArray(""));
    QCOMPARE(luma_event_get(ev, "c"), nullptr);

    luma_event* clone = luma_event_clone(ev);
    // A clone shares the original's record until one of them is written.
    QCOMPARE(clone->scope.data(), ev->scope.data());
    luma_event_set(clone, "a", "3");
    QCOMPARE(text(luma_event_get(ev, "a")), QByteArray("2"));
    QCOMPARE(text(luma_event_get(clone, "a")), QByteArray("3"));
    // Once the clone has its own copy, the original is the sole holder again and is
    // changed in place.
    const Event* record = ev->scope.data();
    luma_event_set(ev, "a", "4");
    QCOMPARE(ev->scope.data(), record);

    luma_event_destroy(clone);
    luma_event_destroy(ev);
    luma_event_destroy(nullptr);
}

void TestCInterface::event_posted_then_changed_delivers_first_value()
{
    // The event is delivered later through the sink's signal, not during the post.
    EventSink sink;
    QByteArrayList received;
    connect(&sink, &EventSink::event_received, this, [&received](EventScope event) {
        received << text(event->value("n")) << QByteArray::number(event->count());
    });
    luma_event* ev = c_post_then_change(to_handle(&sink));
    QCOMPARE(text(luma_event_get(ev, "n")), QByteArray("second"));
    // The handler sees "first" and one key: what was posted, not the later changes.
    QTRY_COMPARE(received, QByteArrayList({"first", "1"}));
    luma_event_destroy(ev);
}

void TestCInterface::event_post_from_many_threads()
{
    constexpr int thread_count = 4;
    // 4 threads of 2000 give 8000 events in all.
    constexpr int per_thread = 2000;
    EventSink sink;
    QHash<QByteArray, int> next_seq;
    int received = 0;
    bool in_order = true;
    connect(&sink, &EventSink::event_received, this, [&](EventScope event) {
        // Every delivery must happen on the test's own thread, whatever thread posted it.
        QVERIFY(QThread::currentThread() == thread());
        int& expected = next_seq[event->value("thread")];
        // Each thread's numbers must arrive as 0, 1, 2 and so on; events of different threads may
        // interleave.
        in_order = in_order && QByteArray(event->value("seq")) == QByteArray::number(expected);
        ++expected;
        ++received;
    });

    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < thread_count; ++t) {
        const QByteArray name = "t" + QByteArray::number(t);
        threads.emplace_back(QThread::create([&sink, name] {
            c_post_sequence(to_handle(&sink), name.constData(), per_thread);
        }));
        threads.back()->start();
    }
    // Receive while the threads are still posting.
    QTRY_COMPARE_WITH_TIMEOUT(received, thread_count * per_thread, 60000);
    for (auto& thread : threads)
        QVERIFY(thread->wait(10000));
    QVERIFY(in_order);
    // Each of the four thread names was seen.
    QCOMPARE(next_seq.size(), thread_count);
}

void TestCInterface::engine_pass_tells_hops_apart()
{
    EventSink first, second;
    QList<uint64_t> passes;
    for (EventSink* sink : {&first, &second}) {
        // Records the engine's pass number for every delivery on either sink.
        connect(sink, &EventSink::event_received, this, [&passes](const EventScope&) {
            passes << luma_engine_pass();
        });
    }
    // A hop posted while the first event is delivered runs in a later pass.
    connect(&first, &EventSink::event_received, this, [&second, &passes](const EventScope&) {
        // Slots run in connection order, so passes already holds this delivery's entry; size 1
        // limits the hop to the first delivery.
        if (passes.size() == 1) {
            luma_event* hop = luma_event_create();
            luma_event_post(to_handle(&second), hop);
            luma_event_destroy(hop);
        }
    });
    luma_event* a = luma_event_create();
    luma_event* b = luma_event_create();
    luma_event_post(to_handle(&first), a);
    luma_event_post(to_handle(&second), b);
    luma_event_destroy(a);
    luma_event_destroy(b);
    QTRY_COMPARE(passes.size(), 3);
    // a and b, posted together, are delivered in one pass; the hop comes in a later pass, which is
    // the current one once all three are in.
    QCOMPARE(passes[0], passes[1]);
    QVERIFY(passes[2] > passes[1]);
    QCOMPARE(passes[2], RunQueue::instance().pass());
}

QTEST_GUILESS_MAIN(TestCInterface)
#include "tst_c_interface.moc"
