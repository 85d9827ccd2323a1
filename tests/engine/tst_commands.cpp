// The undo history, every model command with its inverse, and the project manager that
// keeps instances in step with the model.
#include "rig.h"
#include "support/log_capture.h"

#include "engine/command_manager.h"
#include "engine/model_commands.h"
#include "engine/project_manager.h"
#include "engine/property_commands.h"
#include "model/id_mapper.h"
#include "project/project_file.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace luma::engine;
using luma::model::Project;
using luma::model::PropertyValue;
using luma::test::LogCapture;
using luma::test::Rig;

namespace {

// Appends its label to a log when executed, and its inverse does the same with "undo ".
class Step : public Command {
public:
    // nested must be non-null whenever nested_labels is not empty, since execute() runs each label
    // through it.
    Step(QStringList& log, QString label, CommandManager* nested = nullptr,
         std::vector<QString> nested_labels = {})
        : log_(log), label_(std::move(label)), nested_(nested),
          nested_labels_(std::move(nested_labels)) {}

    // Runs each nested label as its own command on nested_ while this one is still executing, so
    // the manager folds them into the same history entry. The inverse toggles the "undo " prefix:
    // "outer" yields "undo outer", and executing that yields "outer" again; inverses carry no
    // nested labels, so the manager itself undoes and redoes the nested steps.
    std::unique_ptr<Command> execute() override
    {
        log_ << label_;
        for (const QString& label : nested_labels_)
            nested_->execute(std::make_unique<Step>(log_, label));
        const QString inverse = label_.startsWith("undo ") ? label_.mid(5) : "undo " + label_;
        return std::make_unique<Step>(log_, inverse);
    }

private:
    // Held by reference: the list must outlive this step and every inverse the history keeps.
    QStringList& log_;
    QString label_;
    CommandManager* nested_;
    std::vector<QString> nested_labels_;
};

// The serialised project, compared byte for byte to tell whether two model states are the same.
QByteArray document(const Project& project)
{
    return luma::project::project_document(project);
}

// Name maker handed to new_rack_command; 3 gives "Rack 3".
QString numbered(int n)
{
    return QStringLiteral("Rack %1").arg(n);
}

// Builds the rack directly on the model and appends it to the end of the profile, so nothing
// enters any command history.
QUuid add_rack(Project& project, const QString& name)
{
    const QUuid id = QUuid::createUuid();
    auto rack = std::make_unique<luma::model::Rack>();
    rack->set_name(name);
    project.add_rack(id, std::move(rack));
    project.profile().insert(project.profile().size(), id);
    return id;
}

// A null parent puts the node at the end of the rack's top level, otherwise at the end of parent's
// children. A label is stored as "!label", which test.state reports when it loads.
QUuid add_node(Project& project, const QUuid& rack, const QUuid& parent, const QString& kind,
               const QString& label = {})
{
    const QUuid id = QUuid::createUuid();
    auto node = std::make_unique<luma::model::Node>(kind);
    if (!label.isEmpty())
        node->properties().find_or_create("!label")->set(PropertyValue::string(label.toUtf8()));
    project.add_node(id, std::move(node));
    auto& list = parent.isNull() ? project.rack(rack)->children() : project.node(parent)->children();
    list.insert(list.size(), id);
    return id;
}

// Keeps lines containing ":load", such as "?:load A1"; "?" is the Rig's name for an instance none
// of its own managers made.
QStringList loads(const QStringList& log)
{
    return log.filter(":load");
}

// A random model command, or null when the project offers nothing for the chosen kind.
class RandomCommands {
public:
    // The same seed gives the same sequence of random numbers, so each data row replays one fixed
    // history.
    RandomCommands(Project& project, quint32 seed) : project_(project), random_(seed) {}

    std::unique_ptr<Command> next()
    {
        const QList<QUuid> racks = project_.profile().rack_ids();
        // choice lies in 0 to 8: 0 (or an empty profile) makes a rack, 1 to 7 pick the cases below
        // and 8 falls to the property edit.
        const int choice = int(random_.bounded(9));
        if (racks.isEmpty() || choice == 0)
            return new_rack_command(project_, numbered);
        const QUuid rack = racks[pick(racks.size())];
        switch (choice) {
        case 1: return remove_racks_command(project_, {rack});
        // Both positions are drawn from 0 to the rack count minus one and may coincide.
        case 2: return move_racks_command(project_, {{pick(racks.size()), pick(racks.size())}});
        case 3: return set_racks_enabled_command(project_, {{rack, bool(random_.bounded(2))}});
        case 4: return rename_rack_command(project_, rack, QString::number(random_.bounded(100)));
        case 5: {
            const NodeSlot slot = random_slot(rack, {});
            // io.gone.kind is not registered; it is the source of the only warning the random test
            // accepts.
            const char* kinds[] = {"test.pass", "test.state", "test.down", "io.gone.kind"};
            return create_node_command(project_, kinds[pick(4)], QUuid::createUuid(), slot);
        }
        case 6: {
            const auto [parent, list] = random_list(rack, {});
            // A chosen list may be empty, in which case no command is made and the caller draws
            // again.
            if (list->size() == 0)
                return nullptr;
            return remove_nodes_command(project_, {{rack, parent, pick(list->size())}});
        }
        case 7: {
            const auto [from_parent, from] = random_list(rack, {});
            if (from->size() == 0)
                return nullptr;
            const size_t from_index = pick(from->size());
            // Never into the moved node's own subtree.
            const auto [to_parent, to] = random_list(rack, from->at(from_index));
            // Within the same list the node leaves its slot, so only size positions remain; a
            // different list also allows appending. With three entries: 0 to 2 in the same list, 0
            // to 3 in another.
            const size_t to_index = from == to ? pick(to->size()) : pick(to->size() + 1);
            return move_nodes_command(project_, {{rack, from_parent, from_index, to_parent, to_index}});
        }
        default: {
            const QList<QUuid> nodes = project_.nodes().keys();
            if (nodes.isEmpty())
                return nullptr;
            // Any node of the project, in any rack, gets "!value" set to a number from 0 to 4.
            return node_property_command(project_, nodes[pick(nodes.size())], "!value",
                                         PropertyValue::integer(int(random_.bounded(5))));
        }
        }
    }

private:
    // Every caller passes a count of at least one: empty racks, lists and node sets are checked
    // first, lists always holds the top level, and slots add one.
    size_t pick(qsizetype count) { return size_t(random_.bounded(int(count))); }

    // A list of rack (its top level or any node's children) outside the subtree of avoid.
    std::pair<QUuid, luma::model::Children*> random_list(const QUuid& rack, const QUuid& avoid)
    {
        // Breadth-first over the rack: lists grows while it is scanned, so an index is used rather
        // than iterators; the top level comes first.
        std::vector<std::pair<QUuid, luma::model::Children*>> lists{{{}, &project_.rack(rack)->children()}};
        for (size_t i = 0; i < lists.size(); ++i) {
            for (const QUuid& child : lists[i].second->ids()) {
                // Skipping avoid also skips its descendants, since they are reached only through
                // its own entry.
                if (child != avoid)
                    lists.emplace_back(child, &project_.node(child)->children());
            }
        }
        return lists[pick(qsizetype(lists.size()))];
    }

    NodeSlot random_slot(const QUuid& rack, const QUuid& avoid)
    {
        const auto [parent, list] = random_list(rack, avoid);
        // The index runs up to the list's size, so the end of the list is a possible slot.
        return {rack, parent, pick(qsizetype(list->size()) + 1)};
    }

    Project& project_;
    QRandomGenerator random_;
};

} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void new_command_discards_redo_entries();
    void nested_commands_undo_as_one();
    void finishers_run_at_the_stated_times();
    void nothing_to_undo_emits_nothing();

    void commands_and_inverses_data();
    void commands_and_inverses();
    void property_command_follows_the_node_id();

    void opening_makes_children_first_and_loads();
    void command_added_nodes_start_fresh();
    void manager_signals_follow_the_model();
    void random_history_undoes_and_redoes_exactly_data();
    void random_history_undoes_and_redoes_exactly();
};

// After a, b and c, two undos leave b and c to redo; executing d drops them, so the last two undos
// take back d and then a.
void TestCommands::new_command_discards_redo_entries()
{
    CommandManager manager;
    QStringList log;
    for (const char* label : {"a", "b", "c"})
        manager.execute(std::make_unique<Step>(log, label));
    manager.undo();
    manager.undo();
    QVERIFY(manager.can_redo());
    manager.execute(std::make_unique<Step>(log, "d"));
    QVERIFY(!manager.can_redo());
    manager.undo();
    manager.undo();
    QVERIFY(!manager.can_undo());
    QCOMPARE(log, QStringList({"a", "b", "c", "undo c", "undo b", "d", "undo d", "undo a"}));
}

void TestCommands::nested_commands_undo_as_one()
{
    CommandManager manager;
    // changed fires once for the outer command with its nested ones, then once each for the undo
    // and the redo, giving 3.
    QSignalSpy changed(&manager, &CommandManager::changed);
    QStringList log;
    manager.execute(std::make_unique<Step>(log, "outer", &manager, std::vector<QString>{"first", "second"}));
    QCOMPARE(changed.count(), 1);
    manager.undo();
    QVERIFY(!manager.can_undo());
    // The later change is taken back first.
    QCOMPARE(log, QStringList({"outer", "first", "second", "undo outer", "undo second", "undo first"}));
    log.clear();
    manager.redo();
    // Redo replays the nested steps before the outer one.
    QCOMPARE(log, QStringList({"first", "second", "outer"}));
    QCOMPARE(changed.count(), 3);
}

void TestCommands::finishers_run_at_the_stated_times()
{
    Project project;
    const QUuid rack = add_rack(project, "A");
    CommandManager manager;
    QStringList log;

    // Nothing would change: the finisher runs at once and nothing is recorded.
    manager.execute(rename_rack_command(project, rack, "A"), [&log] { log << "same"; });
    QCOMPARE(log, QStringList({"same"}));
    QVERIFY(!manager.can_undo());

    manager.execute(rename_rack_command(project, rack, "B"), [&log] { log << "renamed"; });
    // The finisher of a recorded command has not run yet: only "same" is logged.
    QVERIFY(log.size() == 1 && manager.can_undo());
    // The pending finisher runs before the next thing the manager does.
    manager.undo();
    QCOMPARE(log, QStringList({"same", "renamed"}));
    QCOMPARE(project.rack(rack)->name(), "A");
}

void TestCommands::nothing_to_undo_emits_nothing()
{
    CommandManager manager;
    QSignalSpy changed(&manager, &CommandManager::changed);
    // With an empty history, undo and redo do nothing and emit no changed signal.
    manager.undo();
    manager.redo();
    QCOMPARE(changed.count(), 0);
}

using CommandFactory = std::function<std::unique_ptr<Command>(Project&, const QList<QUuid>&)>;

void TestCommands::commands_and_inverses_data()
{
    // The project: racks R0 (nodes N0 with child N1, then N2) and R1 (disabled, node N3).
    QTest::addColumn<CommandFactory>("factory");

    // ids is {R0, R1, N0}. "create node" inserts at index 0 under N0; "remove nodes" removes the
    // first top-level node of each rack; "move within list" moves N0 behind N2; "move to top"
    // moves N1 out of N0 to the end of R0's top level; "enable racks" flips both racks.
    QTest::newRow("new rack") << CommandFactory([](Project& p, const QList<QUuid>&) {
        return new_rack_command(p, numbered);
    });
    QTest::newRow("remove racks") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return remove_racks_command(p, {ids[0]});
    });
    QTest::newRow("move racks") << CommandFactory([](Project& p, const QList<QUuid>&) {
        return move_racks_command(p, {{0, 1}});
    });
    QTest::newRow("enable racks") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return set_racks_enabled_command(p, {{ids[0], false}, {ids[1], true}});
    });
    QTest::newRow("rename rack") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return rename_rack_command(p, ids[1], "Renamed");
    });
    QTest::newRow("create node") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return create_node_command(p, "test.pass", QUuid::createUuid(), {ids[0], ids[2], 0});
    });
    QTest::newRow("remove nodes") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return remove_nodes_command(p, {{ids[0], {}, 0}, {ids[1], {}, 0}});
    });
    QTest::newRow("move within list") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return move_nodes_command(p, {{ids[0], {}, 0, {}, 1}});
    });
    QTest::newRow("move to top") << CommandFactory([](Project& p, const QList<QUuid>& ids) {
        return move_nodes_command(p, {{ids[0], ids[2], 0, {}, 2}});
    });
}

void TestCommands::commands_and_inverses()
{
    QFETCH(CommandFactory, factory);
    Project project;
    const QUuid r0 = add_rack(project, "R0");
    const QUuid r1 = add_rack(project, "R1");
    project.rack(r1)->set_is_enabled(false);
    const QUuid n0 = add_node(project, r0, {}, "test.down");
    add_node(project, r0, n0, "test.pass");
    add_node(project, r0, {}, "test.pass");
    add_node(project, r1, {}, "test.drop");
    const QByteArray before = document(project);

    CommandManager manager;
    manager.execute(factory(project, {r0, r1, n0}));
    const QByteArray after = document(project);
    // This check makes sure each row really changes the project; the undo, redo, undo sequence
    // after it must then restore each state byte for byte.
    QVERIFY(after != before);
    manager.undo();
    QCOMPARE(document(project), before);
    manager.redo();
    QCOMPARE(document(project), after);
    manager.undo();
    QCOMPARE(document(project), before);
}

void TestCommands::property_command_follows_the_node_id()
{
    Project project;
    const QUuid rack = add_rack(project, "R");
    const QUuid node = add_node(project, rack, {}, "test.pass");
    CommandManager manager;
    manager.execute(node_property_command(project, node, "test.pass.x", PropertyValue::integer(1)));
    // Removing and restoring the node re-makes its objects; the edit's history still holds.
    manager.execute(remove_nodes_command(project, {{rack, {}, 0}}));
    manager.undo();
    QVERIFY(project.node(node) != nullptr);
    manager.undo();
    // Two undos: the first restores the node, the second takes back the property edit on the
    // restored node, leaving no value; redo sets it to 1 again.
    QCOMPARE(project.node(node)->properties().find("test.pass.x")->value(), PropertyValue());
    manager.redo();
    QCOMPARE(project.node(node)->properties().find("test.pass.x")->value(), PropertyValue::integer(1));
}

void TestCommands::opening_makes_children_first_and_loads()
{
    Rig rig;
    Project& project = rig.project;
    const QUuid rack = rig.rack_id;
    const QUuid a = add_node(project, rack, {}, "test.state", "A");
    const QUuid a1 = add_node(project, rack, a, "test.state", "A1");
    add_node(project, rack, a1, "test.state", "A1x");
    add_node(project, rack, a, "test.state", "A2");
    add_node(project, rack, {}, "test.state", "B");
    CommandManager commands;
    ProjectManager manager(project, rig.registry, commands);
    // Building the manager over an existing project makes every instance and loads its state;
    // loads come children first, depth first: A1x, A1, A2, then A, then B.
    QCOMPARE(loads(rig.log), QStringList({"?:load A1x", "?:load A1", "?:load A2", "?:load A", "?:load B"}));
    // Names show as "?" because these instances come from the project manager, not from the Rig's
    // own managers.
    QCOMPARE(rig.log.count("?:create"), 5);
    QVERIFY(manager.node_manager(a1)->instance());
    QVERIFY(manager.rack_manager(rack));
}

void TestCommands::command_added_nodes_start_fresh()
{
    Rig rig;
    Project& project = rig.project;
    const QUuid existing = add_node(project, rig.rack_id, {}, "test.state", "E");
    CommandManager commands;
    ProjectManager manager(project, rig.registry, commands);
    // Cleared so that E's load during opening does not count.
    rig.log.clear();

    commands.execute(create_node_command(project, "test.state", QUuid::createUuid(), {rig.rack_id, {}, 1}));
    // Index 0 is E; the new node sits at index 1.
    commands.execute(remove_nodes_command(project, {{rig.rack_id, {}, 0}}));
    QVERIFY(!manager.node_manager(existing));
    commands.undo();
    QVERIFY(manager.node_manager(existing)->instance());
    // Neither the created node nor the restored E logged a load.
    QVERIFY(loads(rig.log).isEmpty());
}

void TestCommands::manager_signals_follow_the_model()
{
    Rig rig;
    CommandManager commands;
    ProjectManager manager(rig.project, rig.registry, commands);
    QStringList log;
    // Each handler logs whether the manager exists at that moment: present when a rack or node is
    // added and still present when it is removed.
    connect(&manager, &ProjectManager::rack_added, this, [&](const QUuid& id) {
        log << QStringLiteral("rack_added manager=%1").arg(manager.rack_manager(id) != nullptr);
    });
    connect(&manager, &ProjectManager::rack_removed, this, [&](const QUuid& id) {
        log << QStringLiteral("rack_removed manager=%1").arg(manager.rack_manager(id) != nullptr);
    });
    connect(&manager, &ProjectManager::node_added, this, [&](const QUuid& id) {
        log << QStringLiteral("node_added instance=%1").arg(manager.node_manager(id)->instance() != nullptr);
    });
    connect(&manager, &ProjectManager::node_removed, this, [&](const QUuid& id) {
        log << QStringLiteral("node_removed manager=%1").arg(manager.node_manager(id) != nullptr);
    });
    commands.execute(new_rack_command(rig.project, numbered));
    const QUuid rack = rig.project.profile().rack_ids().last();
    commands.execute(create_node_command(rig.project, "test.pass", QUuid::createUuid(), {rack, {}, 0}));
    commands.undo();
    commands.undo();
    QCOMPARE(log, QStringList({"rack_added manager=1", "node_added instance=1",
                               "node_removed manager=1", "rack_removed manager=1"}));

    // The routers of a rack made by a command carry events.
    commands.redo();
    commands.redo();
    rig.log.clear();
    luma_event* event = luma_event_create();
    luma_event_post(to_handle(&manager.rack_manager(rack)->sink()), event);
    luma_event_destroy(event);
    // QTRY_COMPARE retries until the event's one ":event" line appears.
    QTRY_COMPARE(rig.log.filter(":event").size(), 1);
}

void TestCommands::random_history_undoes_and_redoes_exactly_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {11u, 12u, 13u})
        QTest::addRow("seed %u", seed) << seed;
}

void TestCommands::random_history_undoes_and_redoes_exactly()
{
    QFETCH(quint32, seed);
    Rig rig;
    LogCapture warnings;
    CommandManager commands;
    ProjectManager manager(rig.project, rig.registry, commands);
    RandomCommands random(rig.project, seed);
    QRandomGenerator steps(seed);
    const QByteArray start = document(rig.project);

    int executed = 0;
    // Interleaves random undos (about one step in ten, not counted) with 300 executed commands; a
    // null command is skipped without counting.
    while (executed < 300) {
        if (steps.bounded(10) == 0) {
            commands.undo();
            continue;
        }
        if (auto command = random.next()) {
            commands.execute(std::move(command));
            ++executed;
        }
    }
    const QByteArray end = document(rig.project);
    QVERIFY(end != start);
    // Checks the history built up a sizeable tree, so the full undo and redo below cover real
    // work.
    QVERIFY(rig.project.nodes().size() > 10);
    // Undoing everything must return the starting document; redoing everything must reach the end
    // state, since each new command discarded any redo entries the interleaved undos left.
    while (commands.can_undo())
        commands.undo();
    QCOMPARE(document(rig.project), start);
    while (commands.can_redo())
        commands.redo();
    QCOMPARE(document(rig.project), end);
    // Every node of the model has its manager, and no more.
    QCOMPARE(manager.node_managers().size(), rig.project.nodes().size());
    // The only complaint is the kind that does not exist; no tree was ever damaged.
    for (const QString& line : warnings.lines)
        QCOMPARE(line, "Unknown node io.gone.kind");
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
