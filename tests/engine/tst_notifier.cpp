// The project's notifier as the one voice of the model: every kind of edit, made by the
// model commands and undone, reports through it in pairs and in order, each line carrying
// the id of what changed and seeing the model as the signal promises (unchanged at a before_
// signal, changed at its pair).
#include "engine/command_manager.h"
#include "engine/model_commands.h"
#include "model/project.h"
#include "support/notifier_log.h"

#include <QTest>

using namespace luma::engine;
using namespace luma::model;
using luma::test::id;
using luma::test::SignalLog;
using luma::test::to_text;

namespace {

// Each value names one edit that edit() applies to a Fixture. UndoRemoveSubtree only undoes
// something when RemoveSubtree ran first, which the "removed subtree undone" row arranges through
// its before column.
enum class Edit {
    SetProperty, SetSameProperty, ChangeKind, RenameRack, DisableRack, CreateNode, MoveNode,
    MoveNodeToParent, RemoveSubtree, UndoRemoveSubtree, AddRack, MoveRack, RemoveRack,
};

// Rack 1 (listed) holds node 2 at its top level with child 3; node 4 follows 2. Node 2 has the
// property "k.p".
struct Fixture {
    Fixture()
    {
        project.add_rack(id(1), std::make_unique<Rack>());
        project.profile().insert(0, id(1));
        // Rack 5 is listed second and holds no nodes, so the starting profile reads "1,5";
        // MoveRack and RemoveRack act on it.
        project.add_rack(id(5), std::make_unique<Rack>());
        project.profile().insert(1, id(5));
        for (uint n : {2, 3, 4})
            project.add_node(id(n), std::make_unique<Node>("k"));
        project.rack(id(1))->children().insert(0, id(2));
        project.rack(id(1))->children().insert(1, id(4));
        project.node(id(2))->children().insert(0, id(3));
        // The value 1 set here is the one SetSameProperty writes again, which is why that row
        // expects no line at all.
        project.node(id(2))->properties().find_or_create("k.p")->set(PropertyValue::integer(1));
    }

    // The lists, the profile and the maps as a line: what each signal sees.
    QString state() const
    {
        // Joins the text of each id with commas; an empty list gives an empty string, as node 2's
        // list "[1,5|2|3]" would show if it had no children.
        const auto list = [](const QList<QUuid>& ids) {
            QStringList parts;
            for (const QUuid& each : ids)
                parts << to_text(each);
            return parts.join(',');
        };
        // Either may be gone after an edit and then shows as "-". For example, when RemoveSubtree
        // drops node 3 first, node 2 still lists it ("[1,5|4|3] n2"); once node 2 goes too, the
        // line reads "[1,5|4|-] n1".
        const Rack* rack = project.rack(id(1));
        const Node* node = project.node(id(2));
        // Reads as "[profile|rack 1's children|node 2's children] n<node count>", e.g.
        // "[1,5|2,4|3] n3" for the fixture as built.
        return QStringLiteral("[%1|%2|%3] n%4")
            .arg(list(project.profile().rack_ids()), rack ? list(rack->children().ids()) : "-",
                 node ? list(node->children().ids()) : "-")
            .arg(project.nodes().size());
    }

    Project project;
    // Keeps the executed commands, so Edit::UndoRemoveSubtree can undo the removal that the row's
    // before column ran on this same fixture.
    CommandManager commands;
};

// Each line is logged under the signal's name and carries state() as it is at emission. That is
// what shows a before_ signal seeing the old model and its pair the new one. The shared helper
// adds the child-list signals.
void watch_everything(SignalLog& log, Notifier& notifier, const std::function<QString()>& state)
{
    log.watch(&notifier, &Notifier::property_changed, "property_changed", state);
    log.watch(&notifier, &Notifier::kind_changed, "kind_changed", state);
    log.watch(&notifier, &Notifier::rack_name_changed, "rack_name_changed", state);
    log.watch(&notifier, &Notifier::rack_is_enabled_changed, "rack_is_enabled_changed", state);
    luma::test::watch_child_lists(log, notifier, state);
    log.watch(&notifier, &Notifier::before_rack_listed, "before_rack_listed", state);
    log.watch(&notifier, &Notifier::rack_listed, "rack_listed", state);
    log.watch(&notifier, &Notifier::before_rack_reordered, "before_rack_reordered", state);
    log.watch(&notifier, &Notifier::rack_reordered, "rack_reordered", state);
    log.watch(&notifier, &Notifier::before_rack_unlisted, "before_rack_unlisted", state);
    log.watch(&notifier, &Notifier::rack_unlisted, "rack_unlisted", state);
    // The notifier given here is the project itself (the test passes f.project), so the downcast
    // reaches the rack and node map signals that Project declares beyond Notifier.
    Project* project = static_cast<Project*>(&notifier);
    log.watch(project, &Project::rack_added, "rack_added", state);
    log.watch(project, &Project::rack_removed, "rack_removed", state);
    log.watch(project, &Project::node_added, "node_added", state);
    log.watch(project, &Project::node_removed, "node_removed", state);
}

// The first three edits write the model directly; all the others run through f.commands, so they
// are on its undo stack.
void edit(Fixture& f, Edit kind)
{
    Project& project = f.project;
    switch (kind) {
    case Edit::SetProperty:
        project.node(id(2))->properties().find("k.p")->set(PropertyValue::integer(2));
        break;
    case Edit::SetSameProperty:
        project.node(id(2))->properties().find("k.p")->set(PropertyValue::integer(1));
        break;
    case Edit::ChangeKind:
        project.node(id(2))->set_impl_id("j");
        break;
    case Edit::RenameRack:
        f.commands.execute(rename_rack_command(project, id(1), "Alerts"));
        break;
    case Edit::DisableRack:
        f.commands.execute(set_racks_enabled_command(project, {{id(1), false}}));
        break;
    case Edit::CreateNode:
        // Creates node 6 of kind "k" in rack 1 under node 2 at index 1, which the table expects as
        // added(2,6,1) with node 2's list becoming "3,6".
        f.commands.execute(create_node_command(project, "k", id(6), {id(1), id(2), 1}));
        break;
    case Edit::MoveNode:
        // In rack 1, moves the top-level node at index 0 to top-level index 1: node 2 goes after
        // 4, giving "4,2".
        f.commands.execute(move_nodes_command(project, {{id(1), {}, 0, {}, 1}}));
        break;
    case Edit::MoveNodeToParent:
        // Moves top-level index 1 (node 4) into node 2 at index 0. Crossing lists is reported as
        // an external move around a removed pair and an added pair.
        f.commands.execute(move_nodes_command(project, {{id(1), {}, 1, id(2), 0}}));
        break;
    case Edit::RemoveSubtree:
        // Removes top-level index 0, node 2, together with its child 3. The list pair is logged
        // first, then node_removed for the child before its parent.
        f.commands.execute(remove_nodes_command(project, {{id(1), {}, 0}}));
        break;
    case Edit::UndoRemoveSubtree:
        f.commands.undo();
        break;
    case Edit::AddRack:
        // The command picks the new rack's id, so the test cannot name it; the lambda only turns a
        // number into a name.
        f.commands.execute(new_rack_command(project, [](int n) { return QString::number(n); }));
        break;
    case Edit::MoveRack:
        // Moves the rack at profile index 0 to index 1, so the profile "1,5" becomes "5,1".
        f.commands.execute(move_racks_command(project, {{0, 1}}));
        break;
    case Edit::RemoveRack:
        // Rack 5 is first unlisted from profile index 1 and only then dropped from the project's
        // racks.
        f.commands.execute(remove_racks_command(project, {id(5)}));
        break;
    }
}

} // namespace

// QTest needs Edit as a metatype to hold it, and QList<Edit>, in data columns.
Q_DECLARE_METATYPE(Edit)

class TestNotifier : public QObject {
    Q_OBJECT
private slots:
    void edits_report_in_pairs_data();
    void edits_report_in_pairs();
};

void TestNotifier::edits_report_in_pairs_data()
{
    QTest::addColumn<QList<Edit>>("before");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("lines");

    // The fixture's own state, which every line sees when the lists it shows stay untouched.
    const QString start = "[1,5|2,4|3] n3";
    QTest::newRow("property") << QList<Edit>() << Edit::SetProperty
        << QStringList({"property_changed(2,k.p) " + start});
    // Writing the value the property already holds emits nothing.
    QTest::newRow("property unchanged") << QList<Edit>() << Edit::SetSameProperty << QStringList();
    QTest::newRow("kind") << QList<Edit>() << Edit::ChangeKind
        << QStringList({"kind_changed(2,j) " + start});
    QTest::newRow("rack name") << QList<Edit>() << Edit::RenameRack
        << QStringList({"rack_name_changed(1,Alerts) " + start});
    QTest::newRow("rack enabled") << QList<Edit>() << Edit::DisableRack
        << QStringList({"rack_is_enabled_changed(1,false) " + start});
    // node_added already counts n4 while node 2's list still reads "3"; the node joins the list
    // only at the added line.
    QTest::newRow("node created") << QList<Edit>() << Edit::CreateNode
        << QStringList({"node_added(6) [1,5|2,4|3] n4", "before_added(2,6,1) [1,5|2,4|3] n4",
                        "added(2,6,1) [1,5|2,4|3,6] n4"});
    QTest::newRow("node moved") << QList<Edit>() << Edit::MoveNode
        << QStringList({"before_moved(1,0,1) " + start, "moved(1,0,1) [1,5|4,2|3] n3"});
    QTest::newRow("node moved to a parent") << QList<Edit>() << Edit::MoveNodeToParent
        << QStringList({"external_move_emitted(1,1,2,0) " + start,
                        "before_removed(1,4,1) " + start, "removed(1,4,1) [1,5|2|3] n3",
                        "before_added(2,4,0) [1,5|2|3] n3", "added(2,4,0) [1,5|2|4,3] n3",
                        "external_move_received(2,null,1,0) [1,5|2|4,3] n3"});
    QTest::newRow("subtree removed") << QList<Edit>() << Edit::RemoveSubtree
        << QStringList({"before_removed(1,2,0) " + start, "removed(1,2,0) [1,5|4|3] n3",
                        "node_removed(3) [1,5|4|3] n2", "node_removed(2) [1,5|4|-] n1"});
    // Undo adds back node 3 and then node 2, the reverse of the removal, and only then lists node
    // 2 again, ending at the start state.
    QTest::newRow("removed subtree undone") << QList<Edit>{Edit::RemoveSubtree}
        << Edit::UndoRemoveSubtree
        << QStringList({"node_added(3) [1,5|4|-] n2", "node_added(2) [1,5|4|3] n3",
                        "before_added(1,2,0) [1,5|4|3] n3", "added(1,2,0) " + start});
    QTest::newRow("rack added") << QList<Edit>() << Edit::AddRack
        << QStringList({"rack_added(?) " + start, "before_rack_listed(?,2) " + start,
                        "rack_listed(?,2) [1,5,?|2,4|3] n3"});
    QTest::newRow("rack moved") << QList<Edit>() << Edit::MoveRack
        << QStringList({"before_rack_reordered(0,1) " + start,
                        "rack_reordered(0,1) [5,1|2,4|3] n3"});
    QTest::newRow("rack removed") << QList<Edit>() << Edit::RemoveRack
        << QStringList({"before_rack_unlisted(5,1) " + start, "rack_unlisted(5,1) [1|2,4|3] n3",
                        "rack_removed(5) [1|2,4|3] n3"});
}

void TestNotifier::edits_report_in_pairs()
{
    QFETCH(QList<Edit>, before);
    QFETCH(Edit, edit);
    QFETCH(QStringList, lines);

    Fixture f;
    // These edits run before the log starts watching, so their signals are not part of the
    // comparison.
    for (Edit earlier : before)
        ::edit(f, earlier);
    SignalLog log;
    // The lambda holds f by reference, so each line records the model at the moment of emission,
    // not at the moment of this call.
    watch_everything(log, f.project, [&f] { return f.state(); });
    ::edit(f, edit);
    // A new rack's id is made by the command: shown as "?".
    QStringList seen = log.take();
    // Any listed rack other than 1 and 5 can only be one a command made. Its text is replaced by
    // "?", e.g. "rack_listed(?,2)".
    for (const QUuid& rack : f.project.profile().rack_ids()) {
        if (rack != id(1) && rack != id(5))
            seen.replaceInStrings(to_text(rack), "?");
    }
    // QStringList equality checks order and count, so a missing pair, an extra line or a swapped
    // pair all fail.
    QCOMPARE(seen, lines);
}

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
