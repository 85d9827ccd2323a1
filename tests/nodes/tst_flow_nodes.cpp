// The flow kinds in racks read from project documents.
#include "node_rig.h"

#include "engine/event_handle.h"
#include "engine/node_manager.h"
#include "engine/node_instance.h"
#include "nodes/flow_nodes.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace luma;
using test::NodeRig;
using test::NodeSpec;
using test::RackSpec;

namespace {

QStringList events(const NodeRig& rig)
{
    return rig.log.filter(":event:");
}

} // namespace

class TestFlowNodes : public QObject {
    Q_OBJECT
private slots:
    void fork_under_a_sequence();
    void sequential_runs_a_burst_one_by_one();
    void stop_as_middle_child();
    void loop_until_stop_next();
    void endless_loop_leaves_the_application_responsive();
    void mailboxes_by_exact_name_in_subscription_order();
    void forward_runs_another_rack();
    void scope_text_data();
    void scope_text();
    void custom_trigger_fires_the_scope();
    void display_shows_keys_until_cleared();
    void held_events_are_released_with_the_nodes();
};

void TestFlowNodes::fork_under_a_sequence()
{
    NodeRig rig({{"R", {
        {"Fork", "io.ostrand.fork", {}, {{"Child", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    const auto event = rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return event->ref.loadRelaxed() == 1; }));
    // The sequence went on at once; the fork's returning copy ended at the fork.
    QCOMPARE(events(rig), QStringList({"Child:event:e1", "After:event:e1"}));
    QCOMPARE(rig.node_name("Fork"), "Fork");
}

void TestFlowNodes::sequential_runs_a_burst_one_by_one()
{
    NodeRig rig({{"R", {
        {"Seq", "io.ostrand.sequential", {}, {
            {"First", "test.pass"},
            {"Wait", "io.ostrand.delay", {{"!seconds", "float", "0.05"}}},
            {"Second", "test.pass"},
        }},
        {"After", "test.pass"},
    }}});
    for (const char* id : {"e1", "e2", "e3"})
        rig.post("R", id);
    QVERIFY(rig.wait_for([&] { return events(rig).size() == 9; }));
    QCOMPARE(events(rig), QStringList({
        "First:event:e1", "Second:event:e1", "After:event:e1",
        "First:event:e2", "Second:event:e2", "After:event:e2",
        "First:event:e3", "Second:event:e3", "After:event:e3",
    }));
}

void TestFlowNodes::stop_as_middle_child()
{
    NodeRig rig({{"R", {
        {"Parent", "test.down", {}, {{"A", "test.pass"}, {"Stop", "io.ostrand.stop"}, {"C", "test.pass"}}},
    }}});
    const auto event = rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return event->ref.loadRelaxed() == 1; }));
    QCOMPARE(rig.log, QStringList({"Parent:event:e1", "A:event:e1"}));
}

void TestFlowNodes::loop_until_stop_next()
{
    NodeRig rig({{"R", {
        {"Loop", "io.ostrand.loop", {}, {{"Body", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Loop"), "Loop");
    rig.post("R", "e1");
    // Every pass runs the body and hands one copy on to the parent's next child.
    QVERIFY(rig.wait_for([&] { return rig.log.count("After:event:e1") >= 3; }));
    QCOMPARE(rig.log.first(), "Body:event:e1");

    QStringList names;
    QObject::connect(&rig.manager("Loop"), &engine::NodeManager::instance_name_changed,
                     [&] { names << rig.node_name("Loop"); });
    QPushButton* stop = rig.button("Loop", "Stop after this pass");
    QVERIFY(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    // The name shows the stop until the next pass comes back and ends the loop.
    QVERIFY(rig.wait_for([&] { return names.endsWith("Loop"); }));
    QVERIFY(names.contains("Loop (stops after this pass)"));
    const qsizetype settled = rig.log.size();
    QTest::qWait(100);
    QCOMPARE(rig.log.size(), settled);
    QCOMPARE(rig.log.count("Body:event:e1"), rig.log.count("After:event:e1"));
}

void TestFlowNodes::endless_loop_leaves_the_application_responsive()
{
    NodeRig rig({{"R", {{"Loop", "io.ostrand.loop", {}, {{"Body", "test.pass"}}}}}});
    rig.post("R", "e1");
    // While the rack loops, a timer keeps firing and the event loop leaves when asked.
    // The loop ends on the third tick (a busy machine may take a while to get there) or,
    // should ticks never come, at the guard.
    int ticks = 0;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks, &loop] {
        if (++ticks == 3)
            loop.quit();
    });
    tick.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(ticks > 1);
    const qsizetype passes = rig.log.count("Body:event:e1");
    QVERIFY(passes > ticks);
    QVERIFY(rig.wait_for([&] { return rig.log.count("Body:event:e1") > passes; }));
}

void TestFlowNodes::mailboxes_by_exact_name_in_subscription_order()
{
    NodeRig rig({
        {"Senders", {{"Send", "io.ostrand.send", {{"!mailbox", "string", "a"}}}}},
        {"Receivers", {
            {"First", "io.ostrand.receive", {{"!mailbox", "string", "a"}}, {{"ProbeFirst", "test.pass"}}},
            {"Upper", "io.ostrand.receive", {{"!mailbox", "string", "A"}}, {{"ProbeUpper", "test.pass"}}},
            {"Second", "io.ostrand.receive", {{"!mailbox", "string", "a"}}, {{"ProbeSecond", "test.pass"}}},
        }},
    });
    QCOMPARE(rig.node_name("Send"), "Send to mailbox \"a\"");
    QCOMPARE(rig.node_name("Upper"), "Receive from mailbox \"A\"");
    const auto event = rig.post("Senders", "e1");
    QVERIFY(rig.wait_for([&] { return event->ref.loadRelaxed() == 1; }));
    QCOMPARE(events(rig), QStringList({"ProbeFirst:event:e1", "ProbeSecond:event:e1"}));
}

void TestFlowNodes::forward_runs_another_rack()
{
    NodeRig rig({
        {"Source", {
            {"Forward", "io.ostrand.forward", {{"!rack", "rack", "@Target"}}},
            {"Unset", "io.ostrand.forward"},
            {"Next", "test.pass"},
        }},
        {"Target", {{"Probe", "test.pass"}}},
    });
    QCOMPARE(rig.node_name("Forward"), "Target");
    QCOMPARE(rig.node_name("Unset"), "Forward (no rack chosen)");
    const auto event = rig.post("Source", "e1");
    QVERIFY(rig.wait_for([&] { return event->ref.loadRelaxed() == 1; }));
    QCOMPARE(events(rig), QStringList({"Probe:event:e1", "Next:event:e1"}));

    // The target rack goes before the forward node's page is built again: the node must not
    // post into a rack that no longer exists.
    rig.remove_rack("Target");
    const auto orphaned = rig.post("Source", "e2");
    QVERIFY(rig.wait_for([&] { return orphaned->ref.loadRelaxed() == 1; }));
    QCOMPARE(events(rig).last(), "Next:event:e2");
}

void TestFlowNodes::scope_text_data()
{
    QTest::addColumn<QByteArray>("scope");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("three lines") << QByteArray("x: 1\n\ny : 2 ") << QStringList({"x=1", "y=2"});
    QTest::newRow("no colon") << QByteArray("just words\nmore") << QStringList();
    QTest::newRow("leading spaces and repeats") << QByteArray("  a:1\na:  2\nb:\n") << QStringList({"a=2", "b="});
    QTest::newRow("colon in value") << QByteArray("time: 10:30") << QStringList({"time=10:30"});
    QTest::newRow("tabs are not blanks") << QByteArray("\tk\t: v") << QStringList({"\tk\t=v"});
}

void TestFlowNodes::scope_text()
{
    QFETCH(QByteArray, scope);
    QFETCH(QStringList, keys);
    luma_event* event = luma_event_create();
    nodes::fill_from_scope(event, scope);
    QStringList actual;
    for (int64_t i = 0; i < luma_event_count(event); ++i) {
        const char* key = luma_event_get_key(event, uint64_t(i));
        actual << QString::fromUtf8(key) + '=' + QString::fromUtf8(luma_event_get(event, key));
    }
    luma_event_destroy(event);
    QCOMPARE(actual, keys);
}

void TestFlowNodes::custom_trigger_fires_the_scope()
{
    NodeRig rig({{"R", {
        {"Custom", "io.ostrand.custom", {{"!name", "string", "Raid"}, {"!scope", "string", "x: 1\n\ny : 2 "}},
         {{"Probe", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Custom"), "On Raid");
    QPushButton* trigger = rig.button("Custom", "Trigger now");
    QVERIFY(trigger);
    QTest::mouseClick(trigger, Qt::LeftButton);
    QVERIFY(rig.wait_for([&] { return rig.last_keys.contains("Probe"); }));
    QCOMPARE(rig.last_keys.value("Probe"), QStringList({"x=1", "y=2"}));
    // Back from the children, the event goes on along the rack like any other.
    QVERIFY(rig.wait_for([&] { return rig.last_keys.contains("After"); }));
    QCOMPARE(rig.last_keys.value("After"), QStringList({"x=1", "y=2"}));
}

void TestFlowNodes::display_shows_keys_until_cleared()
{
    NodeRig rig({{"R", {{"Display", "io.ostrand.display"}, {"After", "test.pass"}}}});
    QVERIFY(rig.labels("Display").isEmpty());
    rig.post("R", "e1", {{"a", "1"}, {"b", "two"}});
    QVERIFY(rig.wait_for([&] {
        return rig.labels("Display").size() == 3 && events(rig).size() == 1;
    }));
    QCOMPARE(rig.labels("Display"), QStringList({"id: e1", "a: 1", "b: two"}));
    QCOMPARE(events(rig), QStringList({"After:event:e1"}));

    QPushButton* clear = rig.button("Display", "Clear");
    QVERIFY(clear);
    QTest::mouseClick(clear, Qt::LeftButton);
    // The pass that handles the click clears the keys; the button goes with the pass after it.
    QVERIFY(rig.wait_for([&] {
        return rig.labels("Display").isEmpty() && !rig.button("Display", "Clear");
    }));
}

void TestFlowNodes::held_events_are_released_with_the_nodes()
{
    engine::EventScope held[3];
    {
        NodeRig rig({{"R", {
            {"Display", "io.ostrand.display"},
            {"Seq", "io.ostrand.sequential", {}, {{"Wait", "io.ostrand.delay", {{"!seconds", "float", "60"}}}}},
        }}});
        held[0] = rig.post("R", "e1");
        held[1] = rig.post("R", "e2");
        held[2] = rig.post("R", "e3");
        // e1 waits in the delay, e2 and e3 in the sequential queue; the display holds e3.
        QVERIFY(rig.wait_for([&] { return held[2]->ref.loadRelaxed() == 3; }));
    }
    for (const auto& scope : held)
        QCOMPARE(scope->ref.loadRelaxed(), 1);
}

QTEST_MAIN(TestFlowNodes)
#include "tst_flow_nodes.moc"
