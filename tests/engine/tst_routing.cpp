// Event routing through rack trees, driven by node kinds written in C.
#include "rig.h"

#include "engine/event_handle.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace luma::engine;
using luma::test::Rig;

namespace {

// Lets every queued hop run; routing needs nothing but posted events.
void settle()
{
    for (int i = 0; i < 50; ++i)
        QCoreApplication::sendPostedEvents();
}

// True when nothing but scope itself still refers to the record: every handle given to a
// callback was destroyed and no posted copy is pending.
bool released(const EventScope& scope)
{
    return scope->ref.loadRelaxed() == 1;
}

void watch_activity(Rig& rig, const QUuid& id)
{
    NodeManager& manager = rig.manager(id);
    const QString name = manager.objectName();
    QObject::connect(&manager, &NodeManager::triggered, &manager,
                     [&rig, name] { rig.log << name + ":triggered"; });
    QObject::connect(&manager, &NodeManager::emitted, &manager,
                     [&rig, name] { rig.log << name + ":emitted"; });
}

} // namespace

class TestRouting : public QObject {
    Q_OBJECT
private slots:
    void skips_members_without_instance_or_input();
    void triggered_and_emitted_order();
    void last_child_returns_to_parent();
    void node_without_returned_swallows();
    void childless_node_gets_its_event_back();
    void disabling_drops_queued_events();
    void same_handle_to_both_sinks();
    void drop_ends_the_event();
    void routers_follow_the_model();
    void external_move_reroutes();
    void damaged_trees_do_not_hang_data();
    void damaged_trees_do_not_hang();
    void rack_handle_name_and_sink();
    void destroying_managers_releases_queued_events();
    void deep_chains_route_and_go_without_recursion();
    void history_follows_every_hop();
    void history_is_bounded_and_holds_no_event();
    void history_cuts_long_values_data();
    void history_cuts_long_values();
};

void TestRouting::skips_members_without_instance_or_input()
{
    Rig rig;
    QTest::ignoreMessage(QtWarningMsg, "Unknown node test.missing");
    const QUuid a = rig.add("A", "test.missing");
    const QUuid b = rig.add("B", "test.silent");
    const QUuid c = rig.add("C", "test.drop");
    rig.make_rack_manager();
    for (const QUuid& id : {a, b, c})
        watch_activity(rig, id);
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(rig.log, QStringList({"C:triggered", "C:event:e1"}));
    QVERIFY(released(event));
}

void TestRouting::triggered_and_emitted_order()
{
    Rig rig;
    const QUuid a = rig.add("A", "test.pass");
    const QUuid b = rig.add("B", "test.pass");
    rig.make_rack_manager();
    watch_activity(rig, a);
    watch_activity(rig, b);
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    QVERIFY(rig.log.isEmpty()); // nothing runs inside the post
    settle();
    QCOMPARE(rig.log, QStringList({"A:triggered", "A:event:e1", "A:emitted", "B:triggered",
                                   "B:event:e1", "B:emitted"}));
    QVERIFY(released(event));
}

void TestRouting::last_child_returns_to_parent()
{
    Rig rig;
    const QUuid parent = rig.add("P", "test.down");
    rig.add("C1", "test.pass", parent);
    rig.add("C2", "test.pass", parent);
    rig.add("Next", "test.drop");
    rig.make_rack_manager();
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(rig.log, QStringList({"P:event:e1", "C1:event:e1", "C2:event:e1",
                                   "P:returned:e1", "Next:event:e1"}));
    QVERIFY(released(event));

    // At the top level the last node passing an event on ends it.
    Rig top;
    top.add("Only", "test.pass");
    top.make_rack_manager();
    top.log.clear();
    const EventScope second = top.post(top.rack_manager->sink(), "e2");
    settle();
    QCOMPARE(top.log, QStringList({"Only:event:e2"}));
    QVERIFY(released(second));
}

void TestRouting::node_without_returned_swallows()
{
    Rig rig;
    const QUuid parent = rig.add("S", "test.swallow");
    rig.add("C", "test.pass", parent);
    rig.add("Next", "test.drop");
    rig.make_rack_manager();
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(rig.log, QStringList({"S:event:e1", "C:event:e1"}));
    QVERIFY(released(event));
}

void TestRouting::childless_node_gets_its_event_back()
{
    Rig rig;
    const QUuid node = rig.add("D", "test.down");
    rig.make_rack_manager();
    rig.log.clear();

    const EventScope event = rig.post(rig.manager(node).child_sink(), "e1");
    settle();
    QCOMPARE(rig.log, QStringList({"D:returned:e1"}));

    rig.log.clear();
    rig.project.rack(rig.rack_id)->set_is_enabled(false);
    const EventScope disabled = rig.post(rig.manager(node).child_sink(), "e2");
    settle();
    QVERIFY(rig.log.isEmpty());
    QVERIFY(released(event));
    QVERIFY(released(disabled));
}

void TestRouting::disabling_drops_queued_events()
{
    Rig rig;
    rig.add("A", "test.pass");
    rig.make_rack_manager();
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "queued");
    rig.project.rack(rig.rack_id)->set_is_enabled(false);
    settle();
    QVERIFY(rig.log.isEmpty());
    QVERIFY(released(event));

    rig.project.rack(rig.rack_id)->set_is_enabled(true);
    rig.post(rig.rack_manager->sink(), "later");
    settle();
    QCOMPARE(rig.log, QStringList({"A:event:later"}));
}

void TestRouting::same_handle_to_both_sinks()
{
    Rig rig;
    const QUuid both = rig.add("B", "test.both");
    rig.add("Child", "test.pass", both);
    rig.add("Sibling", "test.drop");
    rig.make_rack_manager();
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    // The child sink was posted to first, so the child runs first; its return reaches B's
    // on_returned after the sibling has had its copy.
    QCOMPARE(rig.log, QStringList({"B:event:e1", "Child:event:e1", "Sibling:event:e1",
                                   "B:returned:e1"}));
    QVERIFY(released(event));
}

void TestRouting::drop_ends_the_event()
{
    Rig rig;
    rig.add("Filter", "test.drop");
    rig.add("After", "test.pass");
    rig.make_rack_manager();
    rig.log.clear();

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(rig.log, QStringList({"Filter:event:e1"}));
    QVERIFY(released(event));
}

void TestRouting::routers_follow_the_model()
{
    Rig rig;
    const QUuid a = rig.add("A", "test.pass");
    rig.make_rack_manager();
    // Added after the routers were made: attached on the list's signal.
    const QUuid parent = rig.add("P", "test.down");
    const QUuid child = rig.add("C", "test.pass", parent);
    rig.log.clear();

    rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(rig.log, QStringList({"A:event:e1", "P:event:e1", "C:event:e1", "P:returned:e1"}));

    // A removed node no longer hears its sinks, and the list closes over the gap.
    rig.children_of(parent).remove(0);
    rig.children_of({}).remove(0);
    rig.log.clear();
    rig.post(rig.rack_manager->sink(), "e2");
    rig.post(rig.manager(child).parent_sink(), "stray");
    rig.post(rig.manager(a).parent_sink(), "stray");
    settle();
    QCOMPARE(rig.log, QStringList({"P:event:e2", "P:returned:e2"}));
}

void TestRouting::external_move_reroutes()
{
    Rig rig;
    const QUuid parent = rig.add("P", "test.down");
    const QUuid child = rig.add("C", "test.pass", parent);
    rig.add("Last", "test.drop");
    rig.make_rack_manager();

    QVERIFY(luma::model::Children::move_external(rig.children_of(parent), parent, 0,
                                                 rig.children_of({}), QUuid(), 2));
    rig.log.clear();
    rig.post(rig.rack_manager->sink(), "e1");
    rig.post(rig.manager(child).parent_sink(), "from moved");
    settle();
    QCOMPARE(rig.log, QStringList({"P:event:e1", "P:returned:e1", "Last:event:e1"}));
    QCOMPARE(rig.children_of({}).index_of(child), 2);
}

void TestRouting::damaged_trees_do_not_hang_data()
{
    QTest::addColumn<bool>("cycle");
    QTest::newRow("node is its own ancestor") << true;
    QTest::newRow("node under two parents") << false;
}

void TestRouting::damaged_trees_do_not_hang()
{
    QFETCH(bool, cycle);
    Rig rig;
    const QUuid a = rig.add_model_node("A", "test.down");
    const QUuid b = rig.add_model_node("B", "test.down", a);
    // Either B lists A as its child (a cycle) or a second top-level node lists B too.
    const QUuid other = cycle ? a : rig.add_model_node("O", "test.down");
    rig.children_of(cycle ? b : other).insert(0, cycle ? a : b);
    for (const QUuid& id : rig.project.nodes().keys())
        rig.make_manager(id, true);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("appears more than once in its rack"));
    rig.make_rack_manager();
    rig.log.clear();
    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QVERIFY(rig.log.startsWith("A:event:e1"));
    QVERIFY(rig.log.count("B:event:e1") == 1);
    rig.rack_manager.reset();
    settle();
    QVERIFY(released(event));
}

void TestRouting::rack_handle_name_and_sink()
{
    Rig rig;
    rig.project.rack(rig.rack_id)->set_name(QStringLiteral("Chat Ä"));
    rig.add("A", "test.drop");
    luma_rack* rack = to_handle(&rig.make_rack_manager());
    QCOMPARE(QByteArray(luma_rack_name(rack)), QByteArray("Chat Ä"));
    rig.project.rack(rig.rack_id)->set_name(QStringLiteral("Alerts"));
    QCOMPARE(QByteArray(luma_rack_name(rack)), QByteArray("Alerts"));
    QCOMPARE(luma_rack_name(nullptr), nullptr);

    rig.log.clear();
    luma_event* event = luma_event_create();
    luma_event_set(event, "id", "e1");
    luma_event_post(luma_rack_sink(rack), event);
    luma_event_destroy(event);
    settle();
    QCOMPARE(rig.log, QStringList({"A:event:e1"}));
}

void TestRouting::destroying_managers_releases_queued_events()
{
    EventScope queued;
    {
        Rig rig;
        const QUuid a = rig.add("A", "test.down");
        rig.make_rack_manager();
        queued = rig.post(rig.manager(a).child_sink(), "never delivered");
        rig.post(rig.rack_manager->sink(), "never delivered either");
    }
    QVERIFY(released(queued));
}

void TestRouting::deep_chains_route_and_go_without_recursion()
{
    // A thousand levels (the deepest a project file may hold): an event goes down to the
    // bottom and back up.
    Rig rig;
    QUuid parent;
    for (int level = 0; level < 1000; ++level)
        parent = rig.add(QString::number(level), "test.down", parent);
    rig.make_rack_manager();
    rig.log.clear();
    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    for (int i = 0; i < 100 && rig.log.size() < 2000; ++i)
        settle();
    QCOMPARE(rig.log.size(), 2000);
    QCOMPARE(rig.log.at(999), "999:event:e1");
    QCOMPARE(rig.log.at(1000), "999:returned:e1");
    QCOMPARE(rig.log.last(), "0:returned:e1");
    settle(); // the top node's last hop
    QVERIFY(released(event));

    // Deeper trees than a file may hold (a command can still build one) make and drop their
    // routers without deepening the stack: on a thread with a small stack, where recursing
    // once per level would overflow it.
    Rig deep;
    test_kinds_set_log(nullptr); // the log looks nodes up one by one: too slow for this many
    parent = {};
    for (int level = 0; level < 10000; ++level)
        parent = deep.add(QString::number(level), "test.silent", parent);
    QThread small_stack;
    small_stack.setStackSize(256 * 1024);
    bool done = false;
    QObject worker;
    worker.moveToThread(&small_stack);
    QObject::connect(&small_stack, &QThread::started, &worker, [&] {
        deep.make_rack_manager();
        deep.rack_manager.reset();
        done = true;
        small_stack.quit();
    });
    small_stack.start();
    QVERIFY(small_stack.wait(60000));
    QVERIFY(done);
}

namespace {

// The history as "hop:node" lines, node named as the rig named it.
QStringList history_lines(const Rig& rig)
{
    static const char* const hops[] = {"entered", "received", "children", "returned",
                                       "passed on", "nothing on", "end", "dropped"};
    QStringList lines;
    for (const EventHistory::Entry& entry : rig.rack_manager->history()->entries()) {
        const QString node = entry.node.isNull() ? QString() : rig.manager(entry.node).objectName();
        lines << QString::fromLatin1(hops[int(entry.hop)]) + ":" + node;
    }
    return lines;
}

} // namespace

void TestRouting::history_follows_every_hop()
{
    Rig rig;
    const QUuid parent = rig.add("P", "test.down");
    rig.add("C", "test.pass", parent);
    rig.add("Next", "test.pass");
    rig.make_rack_manager();
    QVERIFY(!rig.rack_manager->history()); // off until the user asks
    QSignalSpy toggled(rig.rack_manager.get(), &RackManager::history_toggled);
    rig.rack_manager->set_history_on(true);
    QCOMPARE(toggled.count(), 1);

    const EventScope event = rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(history_lines(rig),
             QStringList({"entered:", "received:P", "children:P", "received:C", "passed on:C",
                          "returned:P", "passed on:P", "received:Next", "passed on:Next",
                          "end:"}));
    const EventHistory::Entry& first = rig.rack_manager->history()->entries().at(1);
    QCOMPARE(first.event, QStringLiteral("{id: e1}"));
    QCOMPARE(first.kind_name, rig.manager(parent).instance()->definition().name);
    QVERIFY(released(event));

    // A node that lets the event go and passes nothing on says so.
    rig.rack_manager->history()->clear();
    rig.add("Drop", "test.drop");
    rig.post(rig.rack_manager->sink(), "e1");
    settle();
    QCOMPARE(history_lines(rig),
             QStringList({"entered:", "received:P", "children:P", "received:C", "passed on:C",
                          "returned:P", "passed on:P", "received:Next", "passed on:Next",
                          "nothing on:Drop"}));
    QCOMPARE(rig.rack_manager->history()->entries().back().event, QStringLiteral("{id: e1}"));

    rig.rack_manager->history()->clear();
    rig.project.rack(rig.rack_id)->set_is_enabled(false);
    rig.post(rig.rack_manager->sink(), "e2");
    settle();
    QCOMPARE(history_lines(rig), QStringList({"entered:", "dropped:"}));

    rig.rack_manager->set_history_on(false);
    QVERIFY(!rig.rack_manager->history());
    QCOMPARE(toggled.count(), 2);
    rig.project.rack(rig.rack_id)->set_is_enabled(true);
    rig.log.clear();
    rig.post(rig.rack_manager->sink(), "e3"); // routing goes on without a history
    settle();
    QCOMPARE(rig.log, QStringList({"P:event:e3", "C:event:e3", "P:returned:e3", "Next:event:e3", "Drop:event:e3"}));

    // A node that keeps the event for later has not passed "nothing" on.
    rig.rack_manager.reset();
    Rig holding;
    holding.add("Hold", "test.hold");
    holding.make_rack_manager();
    holding.rack_manager->set_history_on(true);
    holding.post(holding.rack_manager->sink(), "h");
    settle();
    QCOMPARE(history_lines(holding), QStringList({"entered:", "received:Hold"}));
}

void TestRouting::history_is_bounded_and_holds_no_event()
{
    Rig rig;
    rig.add("A", "test.pass");
    rig.make_rack_manager();
    rig.rack_manager->set_history_on(true);
    const EventHistory& history = *rig.rack_manager->history();
    std::vector<EventScope> events;
    for (int i = 0; i < 200; ++i)
        events.push_back(rig.post(rig.rack_manager->sink(), QByteArray::number(i).constData()));
    settle();
    // 800 hops went by and only the newest stayed. The events travel side by side (all 200
    // enter and reach A before the first one is passed on), so the newest 300 entries are
    // the "passed on"/"end" pairs of events 50 to 199.
    QCOMPARE(history.entries().size(), EventHistory::default_capacity);
    QCOMPARE(history.entries().back().event, QStringLiteral("{id: 199}"));
    QCOMPARE(history.entries().front().hop, EventHistory::Hop::passed_on);
    QCOMPARE(history.entries().front().event, QStringLiteral("{id: 50}"));
    for (const EventScope& event : events)
        QVERIFY(released(event));
}

void TestRouting::history_cuts_long_values_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("shown");
    const QByteArray fits(EventHistory::value_limit, 'a');
    QTest::newRow("fits") << fits << QString::fromLatin1(fits);
    QTest::newRow("one byte over") << fits + "b" << QString::fromLatin1(fits) + QChar(0x2026);
    // A two-byte character straddling the limit goes whole, never half.
    const QByteArray straddling = QByteArray(EventHistory::value_limit - 1, 'a') + "\xc3\xa9";
    QTest::newRow("character at the limit")
        << straddling << QString::fromLatin1(straddling.first(EventHistory::value_limit - 1)) + QChar(0x2026);
}

void TestRouting::history_cuts_long_values()
{
    QFETCH(QByteArray, value);
    QFETCH(QString, shown);
    Event event;
    event.set("text", value);
    QCOMPARE(describe_event(event), "{text: " + shown + "}");
}

QTEST_MAIN(TestRouting)
#include "tst_routing.moc"
