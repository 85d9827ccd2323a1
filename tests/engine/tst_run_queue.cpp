// The engine's run queue: delivery order across sinks and passes, queued events released
// when their sinks go, posting from several threads while racks are switched on and off.
#include "rig.h"

#include "engine/command_manager.h"
#include "engine/project_manager.h"
#include "engine/run_queue.h"

#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using namespace luma::engine;
using luma::test::Rig;

namespace {

// True once scope is the last holder of the event record, so the queue and every handler have let
// it go.
bool released(const EventScope& scope)
{
    return scope->ref.loadRelaxed() == 1;
}

// The "id" value tags the event in the logs and the order checks.
EventScope event_with_id(const QByteArray& id)
{
    EventScope event(new Event);
    event->set("id", id);
    return event;
}

// Each run() is one pass. Repeating until it returns true also delivers what was queued during
// earlier passes, such as the "hop" event of the first test.
void settle()
{
    while (!RunQueue::instance().run()) {
    }
}

// The rig's racks and nodes brought to life as the program does, by a project manager.
struct Running {
    // commands is declared before manager, so it is built first and destroyed last, outliving the
    // manager that is given it.
    explicit Running(Rig& rig) : manager(new ProjectManager(rig.project, rig.registry, commands)) {}
    // The sink through which events enter the given rack's tree.
    EventSink& rack_sink(const QUuid& rack) const { return manager->rack_manager(rack)->sink(); }

    CommandManager commands;
    std::unique_ptr<ProjectManager> manager;
};

} // namespace

class TestRunQueue : public QObject {
    Q_OBJECT
private slots:
    void delivers_in_posting_order_across_sinks_and_passes();
    void destroying_releases_queued_events_data();
    void destroying_releases_queued_events();
    void threads_post_while_racks_switch();
    void nested_event_loop_keeps_delivering_data();
    void nested_event_loop_keeps_delivering();
};

void TestRunQueue::delivers_in_posting_order_across_sinks_and_passes()
{
    // Plain sinks, not part of any rack. Each delivery logs "name:id" and the number of the pass
    // that ran it.
    EventSink a, b, c;
    QStringList delivered;
    QList<uint64_t> passes;
    for (auto [sink, name] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}}) {
        connect(sink, &EventSink::event_received, this, [&, name](const EventScope& event) {
            delivered << QString::fromLatin1(name) + ':' + event->value("id");
            passes << RunQueue::instance().pass();
        });
    }
    // A hop posted during a delivery waits for everything queued before it.
    connect(&a, &EventSink::event_received, this, [&c](const EventScope& event) {
        // Only event "1" posts the hop, and it does so from inside a delivery.
        if (qstrcmp(event->value("id"), "1") == 0)
            c.post(event_with_id("hop"));
    });
    a.post(event_with_id("1"));
    b.post(event_with_id("2"));
    // A post from another thread joins the same queue. The join makes 3 and 4 queued before 5.
    std::thread([&] {
        c.post(event_with_id("3"));
        a.post(event_with_id("4"));
    }).join();
    b.post(event_with_id("5"));
    // Posting never delivers in place; nothing arrives before settle().
    QVERIFY(delivered.isEmpty());
    settle();
    QCOMPARE(delivered, QStringList({"a:1", "b:2", "c:3", "a:4", "b:5", "c:hop"}));
    // The first five were queued together and form one pass; the hop runs in a later one.
    QCOMPARE(passes.count(passes.first()), 5);
    QVERIFY(passes.last() > passes.first());
}

void TestRunQueue::destroying_releases_queued_events_data()
{
    QTest::addColumn<QString>("destroyed");
    QTest::newRow("nodes") << "nodes";
    QTest::newRow("rack") << "rack";
    QTest::newRow("project") << "project";
}

void TestRunQueue::destroying_releases_queued_events()
{
    QFETCH(QString, destroyed);
    Rig rig;
    // P with child C, then Q at the top level, made in the model only; Running builds their
    // managers.
    const QUuid parent = rig.add_model_node("P", "test.down");
    const QList<QUuid> nodes{parent, rig.add_model_node("C", "test.pass", parent),
                             rig.add_model_node("Q", "test.pass")};
    Running running(rig);
    // The rack sink comes first, then each node's child and parent sinks: seven in all. Event i
    // goes to sinks[i % 7], so i = 0, 7, 14, ... go to the rack sink.
    QList<EventSink*> sinks{&running.rack_sink(rig.rack_id)};
    for (const QUuid& id : nodes) {
        sinks << &running.manager->node_manager(id)->child_sink()
              << &running.manager->node_manager(id)->parent_sink();
    }
    std::vector<EventScope> queued;
    for (int i = 0; i < 10000; ++i) {
        queued.push_back(event_with_id(QByteArray::number(i)));
        sinks.at(i % sinks.size())->post(queued.back());
    }

    if (destroyed == "nodes") {
        // Removed child first, then top-level index 1 (Q) before index 0 (P), so each index still
        // points at the intended node.
        rig.children_of(parent).remove(0);
        rig.children_of({}).remove(1);
        rig.children_of({}).remove(0);
        for (const QUuid& id : nodes)
            rig.project.take_node(id);
    } else if (destroyed == "rack") {
        rig.project.take_rack(rig.rack_id);
    } else {
        running.manager.reset();
    }
    // Whatever was queued for a sink that went is released at once (the rack sink is the
    // first of the sinks).
    for (size_t i = 0; i < queued.size(); ++i) {
        const bool rack_sink = i % size_t(sinks.size()) == 0;
        // For "nodes", this checks every event not at the rack sink; for "rack", only those at
        // index 0, e.g. i = 7. For "project", it checks all of them. The rest are checked after
        // settle.
        if (destroyed == "project" || (destroyed == "rack") == rack_sink)
            QVERIFY2(released(queued[i]), qPrintable(QString::number(i)));
    }
    rig.log.clear();
    settle();
    // No handler may run for any of the 10000 events.
    QCOMPARE(rig.log, QStringList());
    for (const EventScope& event : queued)
        QVERIFY(released(event));
}

void TestRunQueue::threads_post_while_racks_switch()
{
    Rig rig;
    const QUuid second_rack = QUuid::createUuid();
    rig.project.add_rack(second_rack, std::make_unique<luma::model::Rack>());
    rig.project.profile().insert(1, second_rack);
    const std::array<QUuid, 2> racks{rig.rack_id, second_rack};
    rig.add_model_node("A", "test.pass");
    const QUuid b = QUuid::createUuid();
    // Rig.add_model_node places nodes in rig.rack_id, so B is built and listed by hand in the
    // second rack.
    rig.project.add_node(b, std::make_unique<luma::model::Node>("test.pass"));
    rig.project.rack(second_rack)->children().insert(0, b);
    Running running(rig);

    // Thread t posts n = 0..2499 to rack n % 2 with id "rack:t:n", e.g. n = 5 goes to rack 1 as
    // "1:t:5".
    constexpr int threads = 4, per_thread = 2500;
    std::vector<EventScope> posted(threads * per_thread);
    std::atomic<int> finished = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        posters.emplace_back([&, t] {
            for (int n = 0; n < per_thread; ++n) {
                const int rack = n % 2;
                EventScope event = event_with_id(QByteArray::number(rack) + ':' +
                                                 QByteArray::number(t) + ':' + QByteArray::number(n));
                // Each thread writes only its own slots, from t * 2500 to t * 2500 + 2499, in a
                // vector sized before the threads start.
                posted[size_t(t * per_thread + n)] = event;
                running.rack_sink(racks[size_t(rack)]).post(event);
            }
            ++finished;
        });
    }
    // Each turn flips one rack's enabled state and runs a single pass, so posts meet racks in both
    // states until every poster has finished.
    for (int turn = 0; finished < threads; ++turn) {
        luma::model::Rack& rack = *rig.project.rack(racks[size_t(turn % 2)]);
        rack.set_is_enabled(!rack.is_enabled());
        RunQueue::instance().run();
    }
    for (std::thread& poster : posters)
        poster.join();
    for (const QUuid& rack : racks)
        rig.project.rack(rack)->set_is_enabled(true);
    settle();
    for (const EventScope& event : posted)
        QVERIFY(released(event));

    // What got through came in each thread's posting order, on its own rack.
    std::array<std::array<int, threads>, 2> last{};
    for (auto& per_rack : last)
        per_rack.fill(-1);
    for (const QString& line : std::as_const(rig.log)) {
        if (!line.contains(":event:"))
            continue;
        // A line such as "A:event:0:1:4" yields "0:1:4": rack 0, thread 1, n 4.
        const QStringList id = line.section(':', 2).split(':');
        QCOMPARE(id.size(), 3);
        int& previous = last[size_t(id[0].toInt())][size_t(id[1].toInt())];
        QVERIFY(id[2].toInt() > previous);
        // Since n % 2 chose the rack, this shows each event reached the node of the rack it was
        // posted to.
        QCOMPARE(id[2].toInt() % 2, id[0].toInt());
        previous = id[2].toInt();
    }

    // Both racks are whole again.
    rig.log.clear();
    for (const QUuid& rack : racks)
        running.rack_sink(rack).post(event_with_id("0:0:0"));
    settle();
    // One line per rack shows that each rack, after all the switching, still delivers.
    QCOMPARE(rig.log.filter(":event:").size(), 2);
}

void TestRunQueue::nested_event_loop_keeps_delivering_data()
{
    QTest::addColumn<bool>("from_another_thread");
    QTest::newRow("posted on the main thread") << false;
    // Posted while the nested loop already sleeps: the post itself must wake it.
    QTest::newRow("posted from another thread") << true;
}

void TestRunQueue::nested_event_loop_keeps_delivering()
{
    QFETCH(bool, from_another_thread);
    // A delivery that opens an event loop of its own, as a modal dialog does.
    EventSink outer, inner;
    QEventLoop loop;
    bool inner_delivered = false;
    connect(&inner, &EventSink::event_received, this, [&] {
        inner_delivered = true;
        loop.quit();
    });
    bool outer_saw_inner = false;
    std::thread poster;
    connect(&outer, &EventSink::event_received, this, [&] {
        if (from_another_thread) {
            // The 50 ms sleep lets loop.exec() reach its wait before the post arrives.
            poster = std::thread([&inner] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                inner.post(event_with_id("inner"));
            });
        } else {
            inner.post(event_with_id("inner"));
        }
        // Bounds the nested loop at five seconds; if that ends it, outer_saw_inner stays false.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        outer_saw_inner = inner_delivered;
    });
    bool outer_done = false;
    // Connected after the nested-loop handler, so it runs only once that handler has returned.
    connect(&outer, &EventSink::event_received, this, [&] { outer_done = true; });
    // Delivered by the event loop, as in the program, not by a direct drain.
    outer.post(event_with_id("outer"));
    // No settle here: the delivery has to come through the event processing that
    // QTRY_VERIFY_WITH_TIMEOUT performs while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(outer_done, 10000);
    // Only the "another thread" row starts a poster.
    if (poster.joinable())
        poster.join();
    QVERIFY(outer_saw_inner);
}

QTEST_GUILESS_MAIN(TestRunQueue)
#include "tst_run_queue.moc"
