// The timing and counting kinds in racks read from project documents. Real timers with short
// durations: tests assert order and relative spacing with room for a loaded machine.
#include "node_rig.h"

#include "engine/event_handle.h"
#include "engine/node_instance.h"
#include "engine/node_manager.h"
#include "nodes/timing_nodes.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>

using namespace luma;
using test::NodeRig;

namespace {

// The times (ms) at which node received events, in order, and their ids.
QList<qint64> times_of(const NodeRig& rig, const QString& prefix)
{
    // rig.log and rig.times run in parallel, so index i of one belongs to index i of the other; a
    // full prefix such as "Child:event:e5" narrows the result to one entry.
    QList<qint64> times;
    for (qsizetype i = 0; i < rig.log.size(); ++i) {
        if (rig.log[i].startsWith(prefix))
            times << rig.times[i];
    }
    return times;
}

QStringList after(const NodeRig& rig)
{
    // Anchored with "^" so that only entries from the node named After are counted.
    return rig.log.filter(QRegularExpression("^After:"));
}

QString value_of(const QStringList& keys, const QString& key)
{
    // Each entry has the form "name=value"; for key "n", the entry "n=3" yields mid(2), which is
    // "3". The first match wins, and an empty string comes back when no entry matches.
    for (const QString& entry : keys) {
        if (entry.startsWith(key + '='))
            return entry.mid(key.size() + 1);
    }
    return {};
}

NodeRig limiter(const char* kind, double seconds)
{
    // Rack R holds the limiter, with Child nested inside it, followed by After; the limiter passes
    // each event through Child before sending it on.
    return NodeRig({{"R", {
        {"Limit", kind, {{"!delay", "float", QString::number(seconds)}}, {{"Child", "test.pass"}}},
        {"After", "test.pass"},
    }}});
}

} // namespace

class TestTimingNodes : public QObject {
    Q_OBJECT
private slots:
    void intervals_are_clamped_data();
    void intervals_are_clamped();
    void debounce_returns_the_last_of_a_burst();
    void rate_limit_queue_spaces_events();
    void rate_limit_earliest_keeps_the_first_waiting();
    void rate_limit_latest_keeps_the_last_waiting();
    void delay_returns_each_event_after_its_delay();
    void delay_name_keys_data();
    void delay_name_keys();
    void delay_fields_and_stored_delay();
    void count_block_wraps();
    void count_rolling_window();
    void count_child_reset();
    void retired_kinds_migrate_data();
    void retired_kinds_migrate();
};

void TestTimingNodes::intervals_are_clamped_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("ms");
    // Each row pairs seconds with the expected milliseconds: 0.0019 s is 1.9 ms, truncated to 1
    // rather than rounded to 2. Negative and NaN inputs give 0, 2147483.647 s is exactly the
    // largest int in ms, and anything beyond that, infinity included, clamps to it.
    QTest::newRow("plain") << 1.5 << 1500;
    QTest::newRow("truncated") << 0.0019 << 1;
    QTest::newRow("zero") << 0.0 << 0;
    QTest::newRow("negative") << -3.0 << 0;
    QTest::newRow("nan") << std::nan("") << 0;
    QTest::newRow("largest") << 2147483.647 << 2147483647;
    QTest::newRow("beyond") << 1e10 << 2147483647;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 2147483647;
}

void TestTimingNodes::intervals_are_clamped()
{
    QFETCH(double, seconds);
    QFETCH(int, ms);
    QCOMPARE(nodes::interval_ms(seconds), ms);
}

void TestTimingNodes::debounce_returns_the_last_of_a_burst()
{
    NodeRig rig = NodeRig({{"R", {
        {"Debounce", "io.ostrand.debounce", {{"!delay", "float", "0.6"}}, {{"Child", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Debounce"), "Debounce 0.6 s");
    // Five posts 40 ms apart make a burst of about 160 ms, far shorter than the 0.6 s delay, so
    // every event arrives while the previous one is still pending.
    for (int i = 1; i <= 5; ++i) {
        rig.post("R", QByteArray("e" + QByteArray::number(i)).constData());
        QTest::qWait(40);
    }
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 1; }));
    // Waits longer than the delay after the first return, so a second, late return would have
    // shown up by now.
    QTest::qWait(700);
    QCOMPARE(after(rig), QStringList({"After:event:e5"}));
    // Every event reaches the child; only the return to After is debounced.
    QCOMPARE(rig.log.filter("Child:").size(), 5);
    // Quiet for the whole delay after the last event.
    QVERIFY(times_of(rig, "After:").first() - times_of(rig, "Child:event:e5").first() >= 500);
}

void TestTimingNodes::rate_limit_queue_spaces_events()
{
    NodeRig rig = limiter("io.ostrand.ratelimitqueue", 0.3);
    // All three are posted back to back, so e2 and e3 arrive while the 0.3 s gap after e1 is still
    // running.
    for (const char* id : {"e1", "e2", "e3"})
        rig.post("R", id);
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 3; }));
    QCOMPARE(after(rig), QStringList({"After:event:e1", "After:event:e2", "After:event:e3"}));
    QCOMPARE(rig.log.filter("Child:").size(), 3);
    const QList<qint64> at = times_of(rig, "After:");
    // The queue runs on a repeating timer: a tick that comes late on a loaded machine does not
    // move the next one, so only the distance from the first event is bounded.
    QVERIFY(at[1] - at[0] >= 250);
    // 550 ms is two intervals of 300 less 50 ms of slack, just as 250 ms is one interval less 50.
    QVERIFY(at[2] - at[0] >= 550);
}

void TestTimingNodes::rate_limit_earliest_keeps_the_first_waiting()
{
    // The gate is 1 s: e1 passes at once, e2 is held as the first waiting event, and e3 is
    // dropped.
    NodeRig rig = limiter("io.ostrand.ratelimitearliest", 1.0);
    for (const char* id : {"e1", "e2", "e3"})
        rig.post("R", id);
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 2; }));
    QCOMPARE(after(rig), QStringList({"After:event:e1", "After:event:e2"}));
    // The tick that let e2 go opened the gate: the next event passes at once.
    QElapsedTimer clock;
    clock.start();
    rig.post("R", "e4");
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 3; }));
    // Under 700 ms, well short of the 1 s interval, so e4 did not wait for a tick.
    QVERIFY(clock.elapsed() < 700);
    // A further wait beyond one interval shows that the dropped e3 never arrives.
    QTest::qWait(1100);
    QCOMPARE(after(rig), QStringList({"After:event:e1", "After:event:e2", "After:event:e4"}));
}

void TestTimingNodes::rate_limit_latest_keeps_the_last_waiting()
{
    // e1 passes at once; e3 arrives after e2 and replaces it as the waiting event, so e2 is never
    // returned.
    NodeRig rig = limiter("io.ostrand.ratelimitlatest", 0.3);
    for (const char* id : {"e1", "e2", "e3"})
        rig.post("R", id);
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 2; }));
    // 400 ms is more than the 300 ms interval, so a third return would already have come.
    QTest::qWait(400);
    QCOMPARE(after(rig), QStringList({"After:event:e1", "After:event:e3"}));
}

void TestTimingNodes::delay_returns_each_event_after_its_delay()
{
    NodeRig rig = NodeRig({{"R", {
        {"Delay", "io.ostrand.delay", {{"!seconds", "float", "0.3"}}, {{"Child", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Delay"), "Delay 0.3 s");
    rig.post("R", "e1");
    QTest::qWait(80);
    rig.post("R", "e2");
    QVERIFY(rig.wait_for([&] { return rig.log.filter("Child:").size() == 2; }));
    QVERIFY(rig.node_name("Delay").contains("left"));
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 2; }));
    QCOMPARE(after(rig), QStringList({"After:event:e1", "After:event:e2"}));
    const QList<qint64> children = times_of(rig, "Child:");
    const QList<qint64> returned = times_of(rig, "After:");
    // Each event returns at least 250 ms (300 less slack) after its own arrival at Child, so each
    // event keeps its own delay rather than sharing one timer.
    QVERIFY(returned[0] - children[0] >= 250);
    QVERIFY(returned[1] - children[1] >= 250);
    QVERIFY(children[1] - children[0] >= 60);
    QCOMPARE(rig.node_name("Delay"), "Delay 0.3 s");
}

void TestTimingNodes::delay_name_keys_data()
{
    QTest::addColumn<double>("delay");
    QTest::addColumn<double>("remaining");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QList<double>>("arguments");

    // The rows show the rule. 90 s is 30 s and 1 min, and 75 s left is 15 s and 1 min, so hours
    // (%3, %6) are left out. 0.125 rounds to 0.13 and 2.5 to 3. With 2 h and 1 h left, the zero
    // seconds and minutes stay, because each part from seconds up to the largest non-zero one is
    // included.
    QTest::newRow("running 90 s with 75 s left") << 90.0 << 75.0
        << QByteArray("DelayNode.Name.Running.%1.%2.%4.%5") << QList<double>{30, 1, 0, 15, 1, 0};
    QTest::newRow("not running") << 5.0 << 0.0 << QByteArray("DelayNode.Name.NotRunning.%1")
                                 << QList<double>{5, 0, 0, 0, 0, 0};
    QTest::newRow("hours") << 5405.25 << 0.0 << QByteArray("DelayNode.Name.NotRunning.%1.%2.%3")
                           << QList<double>{5.25, 30, 1, 0, 0, 0};
    QTest::newRow("half rounds away from zero") << 0.125 << 2.5
        << QByteArray("DelayNode.Name.Running.%1.%4") << QList<double>{0.13, 0, 0, 3, 0, 0};
    QTest::newRow("an hour left") << 7200.0 << 3600.0
        << QByteArray("DelayNode.Name.Running.%1.%2.%3.%4.%5.%6") << QList<double>{0, 0, 2, 0, 0, 1};
}

void TestTimingNodes::delay_name_keys()
{
    QFETCH(double, delay);
    QFETCH(double, remaining);
    QFETCH(QByteArray, key);
    QFETCH(QList<double>, arguments);
    // DelayName carries a translation key plus six numbers: the delay's seconds, minutes and
    // hours, then the remaining time's seconds, minutes and hours.
    const nodes::DelayName name = nodes::delay_name(delay, remaining);
    QCOMPARE(name.key, key);
    QCOMPARE((QList<double>{name.seconds, double(name.minutes), double(name.hours),
                            name.remaining_seconds, double(name.remaining_minutes),
                            double(name.remaining_hours)}),
             arguments);
}

void TestTimingNodes::delay_fields_and_stored_delay()
{
    // Stored has only the combined !delay, and Fields has only the three parts; the test reads
    // each one in the other form.
    NodeRig rig = NodeRig({{"R", {
        {"Stored", "io.ostrand.delay", {{"!delay", "float", "5405.25"}}},
        {"Fields", "io.ostrand.delay", {{"!hours", "int", "1"}, {"!minutes", "int", "30"},
                                        {"!seconds", "float", "5.25"}}},
    }}});
    // Loading a stored delay alone fills the three fields.
    const auto& stored = rig.manager("Stored").node().properties();
    // 5405.25 s splits as 3600 + 1800 + 5.25: 1 h, 30 min and 5.25 s.
    QCOMPARE(stored.find("!hours")->value(), model::PropertyValue::integer(1));
    QCOMPARE(stored.find("!minutes")->value(), model::PropertyValue::integer(30));
    QCOMPARE(stored.find("!seconds")->value(), model::PropertyValue::floating(5.25));
    QCOMPARE(rig.node_name("Stored"), "Delay 1 h 30 min 5.25 s");
    // Saving writes the fields back as one delay.
    const auto snapshot = rig.manager("Fields").snapshot();
    // Going the other way, 1 h, 30 min and 5.25 s combine back into 5405.25.
    QCOMPARE(snapshot->find("!delay")->value(), model::PropertyValue::floating(5405.25));
}

void TestTimingNodes::count_block_wraps()
{
    // Never must stay silent: the events posted at R are counted but never reach this child.
    NodeRig rig = NodeRig({{"R", {
        {"Count", "io.ostrand.countblock", {{"!property", "string", "n"}, {"!count", "int", "3"}},
         {{"Never", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Count"), "Count n up to 3");
    for (const char* id : {"e1", "e2", "e3", "e4", "e5"})
        rig.post("R", id);
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 5; }));
    QStringList numbers;
    for (const QStringList& keys : rig.keys)
        numbers << value_of(keys, "n");
    // The count runs 1, 2, 3, then wraps to 1 on the fourth event because the limit is 3.
    QCOMPARE(numbers, QStringList({"1", "2", "3", "1", "2"}));
    QVERIFY(rig.log.filter("Never:").isEmpty());
}

void TestTimingNodes::count_rolling_window()
{
    // A 2 s window; e3 comes when e1 has left it and e2 has not, with ample room either side.
    NodeRig rig = NodeRig({{"R", {
        {"Count", "io.ostrand.countrollingtime", {{"!property", "string", "n"}, {"!seconds", "float", "2"}}},
        {"After", "test.pass"},
    }}});
    QElapsedTimer since_first;
    since_first.start();
    rig.post("R", "e1");
    QTest::qWait(1000);
    rig.post("R", "e2");
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 2; }));
    // e1 was posted at 0 ms and e2 at 1000 ms or later; with e3 at 2400 ms or later, the 2 s
    // window excludes e1 but still holds e2, so e3's count is 2.
    QVERIFY(rig.wait_for([&] { return since_first.elapsed() >= 2400; }));
    rig.post("R", "e3");
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 3; }));
    QStringList numbers;
    for (const QStringList& keys : rig.keys)
        numbers << value_of(keys, "n");
    QCOMPARE(numbers, QStringList({"1", "2", "2"}));
}

void TestTimingNodes::count_child_reset()
{
    // The counter wraps a custom source whose events travel up into it, rather than down from R.
    NodeRig rig = NodeRig({{"R", {
        {"Count", "io.ostrand.countchildreset", {{"!property", "string", "n"}},
         {{"Source", "io.ostrand.custom", {{"!scope", "string", "k: v"}}}}},
        {"After", "test.pass"},
    }}});
    rig.post("R", "e1");
    rig.post("R", "e2");
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 2; }));
    // An event coming up from the source below resets the count, and ends there.
    QPushButton* trigger = rig.button("Source", "Trigger now");
    QVERIFY(trigger);
    // Clicking fires an event from Source, which travels up into the counter.
    QTest::mouseClick(trigger, Qt::LeftButton);
    QTest::qWait(100);
    // After still has only two entries, so the reset event stopped at the counter.
    QCOMPARE(after(rig).size(), 2);
    rig.post("R", "e3");
    QVERIFY(rig.wait_for([&] { return after(rig).size() == 3; }));
    // e3 is the first event after the reset, so it counts as 1.
    QCOMPARE(value_of(rig.keys.last(), "n"), "1");
}

void TestTimingNodes::retired_kinds_migrate_data()
{
    QTest::addColumn<QString>("retired");
    QTest::addColumn<QList<QStringList>>("properties");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // The retired rate limit with mode 2 loads as the "latest" kind with its delay under !delay;
    // the retired count with mode 2 loads as the rolling-time count; an unknown mode 9 keeps the
    // old kind and leaves key and value empty.
    QTest::newRow("rate limit latest") << "io.ostrand.ratelimit"
        << QList<QStringList>{{"mode", "int", "2"}, {"delay", "float", "0.5"}}
        << "io.ostrand.ratelimitlatest" << "!delay" << "0.5";
    QTest::newRow("count rolling") << "io.ostrand.count"
        << QList<QStringList>{{"mode", "int", "2"}, {"property", "string", "hits"}, {"seconds", "float", "4"}}
        << "io.ostrand.countrollingtime" << "!property" << "hits";
    QTest::newRow("count unknown mode") << "io.ostrand.count"
        << QList<QStringList>{{"mode", "int", "9"}} << "io.ostrand.count" << "" << "";
}

void TestTimingNodes::retired_kinds_migrate()
{
    QFETCH(QString, retired);
    QFETCH(QList<QStringList>, properties);
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, value);
    NodeRig rig = NodeRig({{"R", {{"Old", retired, properties}}}});
    engine::NodeManager& manager = rig.manager("Old");
    QCOMPARE(manager.node().impl_id(), kind);
    // An instance exists only when migration found a current kind, which is exactly the rows with
    // a key.
    QCOMPARE(manager.instance() != nullptr, !key.isEmpty());
    if (!key.isEmpty()) {
        const model::PropertyValue& stored = manager.node().properties().find(key)->value();
        // Float values are printed with QString::number, so 0.5 gives "0.5"; any other kind is
        // read as UTF-8 text.
        const QString text = stored.kind() == model::ValueKind::Float ? QString::number(stored.as_float())
                                                                       : QString::fromUtf8(stored.as_string());
        QCOMPARE(text, value);
    }
}

QTEST_MAIN(TestTimingNodes)
#include "tst_timing_nodes.moc"
