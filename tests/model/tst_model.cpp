// Property values, properties, collections and the project model tree.
#include "model/id_mapper.h"
#include "model/new_rack_name.h"
#include "model/project.h"
#include "support/notifier_log.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace luma::model;
using luma::test::id;
using luma::test::SignalLog;
using luma::test::watch_child_lists;

// Registers PropertyValue with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it through the rows of value_inequality.
Q_DECLARE_METATYPE(luma::model::PropertyValue)

namespace {

// A quiet NaN compares unequal to itself under IEEE rules, and every NaN row below and
// property_nan_always_changes depend on that.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// Joins the text of each id with commas inside brackets. As the expected log lines show, ids 1 and
// 3 come out as "[1,3]", and an empty list comes out as "[]".
QString list_text(const QList<QUuid>& ids)
{
    QStringList parts;
    for (const QUuid& each : ids)
        parts << luma::test::to_text(each);
    return '[' + parts.join(',') + ']';
}

// A node of project under id, whose lists and properties report there.
Node& project_node(Project& project, uint n)
{
    project.add_node(id(n), std::make_unique<Node>());
    // The node is fetched back from the project because ownership moved into add_node with the
    // unique_ptr.
    return *project.node(id(n));
}

// Builds a rack that is not yet in any project and has name set. Callers hand it straight to
// add_rack.
std::unique_ptr<Rack> named_rack(const QString& name)
{
    auto rack = std::make_unique<Rack>();
    rack->set_name(name);
    return rack;
}

// The name generator passed to new_rack_name. For example, n = 2 gives "Rack 2".
QString numbered(int n)
{
    return QStringLiteral("Rack %1").arg(n);
}

} // namespace

// A Qt Test suite whose private slots each run as one test. A slot ending in _data supplies the
// rows for the slot of the same name without that suffix.
class TestModel : public QObject {
    Q_OBJECT
private slots:
    void value_inequality_data();
    void value_inequality();
    void property_signals_only_real_changes();
    void property_nan_always_changes();
    void collection_creates_once_in_key_order();
    void keys_and_kinds_are_shared();

    void children_signal_order();
    void children_ignore_bad_indexes();
    void external_move_signal_order();
    void external_move_to_top_level_names_null_parent();
    void profile_signal_order();

    void setters_emit_only_on_change();
    void project_add_and_take();
    void project_duplicate_add_keeps_existing();

    void new_rack_name_takes_first_free_data();
    void new_rack_name_takes_first_free();

    void id_mapper_without_project_keeps_ids();
    void id_mapper_remaps_collisions_consistently();
};

// Each row says whether a != b should hold. Together the rows fix two rules. First, the kind is
// part of a value, so string vs buffer, int vs float, vec3 vs color and null rack vs none all
// differ. Second, floating parts compare by IEEE ==, so 0.0 equals -0.0 and NaN never equals
// itself, even inside a vec2 or vec3.
void TestModel::value_inequality_data()
{
    QTest::addColumn<PropertyValue>("a");
    QTest::addColumn<PropertyValue>("b");
    QTest::addColumn<bool>("differ");

    QTest::newRow("none vs none") << PropertyValue() << PropertyValue() << false;
    QTest::newRow("none vs string") << PropertyValue() << PropertyValue::string("") << true;
    QTest::newRow("string equal") << PropertyValue::string("abc") << PropertyValue::string("abc") << false;
    QTest::newRow("string content") << PropertyValue::string("abc") << PropertyValue::string("abd") << true;
    QTest::newRow("string length") << PropertyValue::string("abc") << PropertyValue::string("ab") << true;
    QTest::newRow("string vs buffer same bytes")
        << PropertyValue::string("abc") << PropertyValue::buffer("abc") << true;
    // The explicit length 3 keeps the zero byte, so these buffers differ only in their third byte.
    // The comparison must therefore go past an embedded zero.
    QTest::newRow("buffer embedded zero")
        << PropertyValue::buffer(QByteArray("a\0b", 3)) << PropertyValue::buffer(QByteArray("a\0c", 3))
        << true;
    QTest::newRow("bool equal") << PropertyValue::boolean(true) << PropertyValue::boolean(true) << false;
    QTest::newRow("bool differ") << PropertyValue::boolean(true) << PropertyValue::boolean(false) << true;
    QTest::newRow("int vs float same number")
        << PropertyValue::integer(1) << PropertyValue::floating(1.0) << true;
    QTest::newRow("int differ") << PropertyValue::integer(1) << PropertyValue::integer(2) << true;
    QTest::newRow("float equal") << PropertyValue::floating(0.5) << PropertyValue::floating(0.5) << false;
    QTest::newRow("float zero signs") << PropertyValue::floating(0.0) << PropertyValue::floating(-0.0) << false;
    QTest::newRow("float not_a_number") << PropertyValue::floating(not_a_number) << PropertyValue::floating(not_a_number) << true;
    QTest::newRow("vec2 equal") << PropertyValue::vec2({1, 2}) << PropertyValue::vec2({1, 2}) << false;
    QTest::newRow("vec2 y differs") << PropertyValue::vec2({1, 2}) << PropertyValue::vec2({1, 3}) << true;
    QTest::newRow("vec2 not_a_number") << PropertyValue::vec2({not_a_number, 2}) << PropertyValue::vec2({not_a_number, 2}) << true;
    QTest::newRow("vec3 z differs") << PropertyValue::vec3({1, 2, 3}) << PropertyValue::vec3({1, 2, 4}) << true;
    QTest::newRow("vec3 not_a_number") << PropertyValue::vec3({1, 2, not_a_number}) << PropertyValue::vec3({1, 2, not_a_number}) << true;
    QTest::newRow("vec3 vs color") << PropertyValue::vec3({1, 0, 0}) << PropertyValue::color({1, 0, 0}) << true;
    QTest::newRow("color equal") << PropertyValue::color({1, 0.5, 0}) << PropertyValue::color({1, 0.5, 0}) << false;
    QTest::newRow("color blue differs") << PropertyValue::color({1, 0.5, 0}) << PropertyValue::color({1, 0.5, 0.1}) << true;
    QTest::newRow("rack equal") << PropertyValue::rack(id(1)) << PropertyValue::rack(id(1)) << false;
    QTest::newRow("rack differ") << PropertyValue::rack(id(1)) << PropertyValue::rack(id(2)) << true;
    // A rack reference holding a null id is still a rack-kind value, distinct from no value at
    // all.
    QTest::newRow("rack null vs none") << PropertyValue::rack(QUuid()) << PropertyValue() << true;
}

// Both orders are checked so that an operator that is not symmetric fails.
void TestModel::value_inequality()
{
    QFETCH(PropertyValue, a);
    QFETCH(PropertyValue, b);
    QFETCH(bool, differ);
    QCOMPARE(a != b, differ);
    QCOMPARE(b != a, differ);
}

// Checks that Project::property_changed fires only when set really changes the stored value, and
// that each report carries the owner id and the key.
void TestModel::property_signals_only_real_changes()
{
    Project project;
    Property& property = *project_node(project, 4).properties().find_or_create("k.p");
    QSignalSpy spy(&project, &Project::property_changed);
    // A new property starts with kind None, so the empty value set right after must not report.
    QCOMPARE(property.value().kind(), ValueKind::None);

    property.set(PropertyValue());
    QCOMPARE(spy.count(), 0);
    property.set(PropertyValue::floating(2.5));
    QCOMPARE(spy.count(), 1);
    property.set(PropertyValue::floating(2.5));
    QCOMPARE(spy.count(), 1);
    // The same number under another kind is a change of value.
    property.set(PropertyValue::integer(2));
    property.set(PropertyValue::string("2"));
    // Reports so far are for 2.5, integer 2 and string "2"; the second 2.5 added nothing.
    QCOMPARE(spy.count(), 3);
    QCOMPARE(property.value().kind(), ValueKind::String);
    QCOMPARE(property.value().as_string(), QByteArray("2"));
    // Each report names the owner and the key.
    for (const QList<QVariant>& report : std::as_const(spy))
        QCOMPARE(report, QVariantList({QVariant::fromValue(id(4)), QString("k.p")}));
    // A property of no project reports to nobody, and a node taken out of its project falls
    // silent.
    Property loose;
    // An unowned property can still be set; nothing in the project sees it.
    loose.set(PropertyValue::integer(1));
    // take_node returns ownership to the caller. Setting a property of the taken node afterwards
    // must leave the count at 3.
    auto taken = project.take_node(id(4));
    taken->properties().find("k.p")->set(PropertyValue::integer(9));
    QCOMPARE(spy.count(), 3);
}

// Because NaN != NaN, setting NaN over NaN counts as a change each time, so the count climbs 1, 2,
// 3.
void TestModel::property_nan_always_changes()
{
    Project project;
    Property& property = *project_node(project, 4).properties().find_or_create("k.p");
    QSignalSpy spy(&project, &Project::property_changed);
    for (int i = 1; i <= 3; ++i) {
        property.set(PropertyValue::floating(not_a_number));
        QCOMPARE(spy.count(), i);
    }
}

// find never creates a property and returns null for a missing key. find_or_create returns the
// existing pointer on a second call with the same key. key_order keeps first-creation order rather
// than sorted order: "k.b" stays ahead of "!a" although '!' sorts before 'k'.
void TestModel::collection_creates_once_in_key_order()
{
    PropertyCollection collection;
    QCOMPARE(collection.find("k.a"), nullptr);

    Property* b = collection.find_or_create("k.b");
    Property* a = collection.find_or_create("!a");
    QCOMPARE(collection.find_or_create("k.b"), b);
    QCOMPARE(collection.find("!a"), a);
    QCOMPARE(b->value().kind(), ValueKind::None);
    QCOMPARE(collection.key_order(), QStringList({"k.b", "!a"}));
    QCOMPARE(collection.size(), 2);
}

// The ids and keys are built by concatenation at run time, so each call makes its own QString.
// Only sharing inside Node and the collection can make the constData pointers match, and that must
// also hold after set_impl_id.
void TestModel::keys_and_kinds_are_shared()
{
    // Thousands of nodes of one kind hold one copy of each key and of the kind id.
    Node first(QString("io.ostrand.") + "compare");
    Node second(QString("io.ostrand.") + "compare");
    Property* a = first.properties().find_or_create(QString("k.") + "value");
    Property* b = second.properties().find_or_create(QString("k.") + "value");
    QCOMPARE(first.properties().key_of(*a), "k.value");
    QCOMPARE(first.properties().key_of(*a).constData(), second.properties().key_of(*b).constData());
    QCOMPARE(first.impl_id().constData(), second.impl_id().constData());
    // The new id is set on second before first, so the shared copy is found whichever node set it
    // first.
    second.set_impl_id(QString("io.ostrand.") + "fork");
    first.set_impl_id(QString("io.ostrand.") + "fork");
    QCOMPARE(first.impl_id().constData(), second.impl_id().constData());
}

// Each change emits a before_ signal while the list still holds its old contents, then the
// matching signal once it has changed. The lambda snapshots the list at each signal. Add and
// remove report (parent, child, index).
void TestModel::children_signal_order()
{
    Project project;
    Children& children = project_node(project, 9).children();
    SignalLog log;
    watch_child_lists(log, project, [&children] { return list_text(children.ids()); });

    QVERIFY(children.insert(0, id(1)));
    QVERIFY(children.insert(1, id(2)));
    // Inserting at 1 into [1,2] places 3 before 2, giving [1,3,2].
    QVERIFY(children.insert(1, id(3)));
    // Moves the child at index 0 so that it ends at index 2: [1,3,2] becomes [3,2,1].
    QVERIFY(children.move(0, 2));
    // Drops the child at index 1 of [3,2,1], which is id 2. It is reported as child 2 at index 1.
    QVERIFY(children.remove(1));
    QCOMPARE(log.take(), QStringList({
        "before_added(9,1,0) []", "added(9,1,0) [1]",
        "before_added(9,2,1) [1]", "added(9,2,1) [1,2]",
        "before_added(9,3,1) [1,2]", "added(9,3,1) [1,3,2]",
        "before_moved(9,0,2) [1,3,2]", "moved(9,0,2) [3,2,1]",
        "before_removed(9,2,1) [3,2,1]", "removed(9,2,1) [3,1]",
    }));
    QCOMPARE(children.index_of(id(1)), 1);
    // index_of gives -1 for an id that is no longer in the list.
    QCOMPARE(children.index_of(id(2)), -1);
}

// Insert accepts indexes 0 through size: an earlier test inserted at size 1, while 2 is rejected
// here. Move and remove accept only 0 through size − 1. Every rejected call returns false, emits
// nothing and leaves the list as it was, and at() past the end gives a null QUuid.
void TestModel::children_ignore_bad_indexes()
{
    Project project;
    Children& children = project_node(project, 9).children();
    children.insert(0, id(1));
    SignalLog log;
    // No snapshot function is given, since only the absence of log lines is checked.
    watch_child_lists(log, project, {});

    QVERIFY(!children.insert(2, id(2)));
    QVERIFY(!children.move(0, 1));
    QVERIFY(!children.move(1, 0));
    QVERIFY(!children.remove(1));
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(children.ids(), QList<QUuid>({id(1)}));
    QCOMPARE(children.at(5), QUuid());
}

// A move between lists emits external_move_emitted before anything changes, as (source parent,
// source index, destination parent, destination index). It then runs the usual remove pair on the
// source and add pair on the destination. Last comes external_move_received, once both lists have
// changed, as (destination parent, source parent, source index, destination index).
void TestModel::external_move_signal_order()
{
    Project project;
    Children& source = project_node(project, 7).children();
    Children& destination = project_node(project, 8).children();
    source.insert(0, id(1));
    source.insert(1, id(2));
    destination.insert(0, id(3));
    SignalLog log;
    watch_child_lists(log, project, [&] {
        return list_text(source.ids()) + ' ' + list_text(destination.ids());
    });

    QVERIFY(Children::move_external(source, id(7), 1, destination, id(8), 0));
    QCOMPARE(log.take(), QStringList({
        "external_move_emitted(7,1,8,0) [1,2] [3]",
        "before_removed(7,2,1) [1,2] [3]", "removed(7,2,1) [1] [3]",
        "before_added(8,2,0) [1] [3]", "added(8,2,0) [1] [2,3]",
        "external_move_received(8,7,1,0) [1] [2,3]",
    }));

    // Index 1 no longer exists in the source [1].
    QVERIFY(!Children::move_external(source, id(7), 1, destination, id(8), 0));
    // Index 3 is past the end of the destination [2,3], whose size is 2.
    QVERIFY(!Children::move_external(source, id(7), 0, destination, id(8), 3));
    // A move within one list must go through move, so passing the same list on both sides is
    // refused.
    QVERIFY(!Children::move_external(source, id(7), 0, source, id(7), 0));
    QVERIFY(log.lines.isEmpty());
}

// Moves child 2 from under node 1 to index 1 of the top level of rack 5, passing a null
// destination parent. The emitted signal repeats the null as given, while the received signal
// reports rack 5 as the receiving side.
void TestModel::external_move_to_top_level_names_null_parent()
{
    Project project;
    project.add_rack(id(5), std::make_unique<Rack>());
    Rack& rack = *project.rack(id(5));
    Node& parent = project_node(project, 1);
    rack.children().insert(0, id(1));
    parent.children().insert(0, id(2));
    SignalLog log;
    // Project binds to a Notifier reference, and these signals are watched through that base.
    Notifier& notifier = project;
    log.watch(&notifier, &Notifier::external_move_emitted, "emitted");
    log.watch(&notifier, &Notifier::external_move_received, "received");

    QVERIFY(Children::move_external(parent.children(), id(1), 0, rack.children(), QUuid(), 1));
    QCOMPARE(log.take(), QStringList({"emitted(1,0,null,1)", "received(5,1,0,1)"}));
    QCOMPARE(rack.children().ids(), QList<QUuid>({id(1), id(2)}));
}

// The profile's rack list follows the same before/after pattern as child lists. The log labels are
// chosen by the test and need not match the signal names. The remove(1) on the one-entry list [2]
// fails and logs nothing.
void TestModel::profile_signal_order()
{
    Project project;
    Profile& profile = project.profile();
    SignalLog log;
    Notifier& notifier = project;
    const auto state = [&profile] { return list_text(profile.rack_ids()); };
    log.watch(&notifier, &Notifier::before_rack_listed, "before_rack_added", state);
    log.watch(&notifier, &Notifier::rack_listed, "rack_added", state);
    log.watch(&notifier, &Notifier::before_rack_reordered, "before_rack_moved", state);
    log.watch(&notifier, &Notifier::rack_reordered, "rack_moved", state);
    log.watch(&notifier, &Notifier::before_rack_unlisted, "before_rack_removed", state);
    log.watch(&notifier, &Notifier::rack_unlisted, "rack_removed", state);

    profile.insert(0, id(1));
    profile.insert(0, id(2));
    profile.move(1, 0);
    profile.remove(0);
    QVERIFY(!profile.remove(1));
    QCOMPARE(log.take(), QStringList({
        "before_rack_added(1,0) []", "rack_added(1,0) [1]",
        "before_rack_added(2,0) [1]", "rack_added(2,0) [2,1]",
        "before_rack_moved(1,0) [2,1]", "rack_moved(1,0) [1,2]",
        "before_rack_removed(1,0) [1,2]", "rack_removed(1,0) [2]",
    }));
    QCOMPARE(profile.index_of(id(2)), 0);
}

// Setting a value equal to the current one emits nothing. Names compare case-sensitively, so
// "alerts" after "Alerts" is a change. A rack starts enabled, so set_is_enabled(true) is silent.
// set_impl_id with the id the node was built with is silent too.
void TestModel::setters_emit_only_on_change()
{
    Project project;
    project.add_rack(id(1), std::make_unique<Rack>());
    project.add_node(id(2), std::make_unique<Node>("io.ostrand.fork"));
    Rack& rack = *project.rack(id(1));
    QVERIFY(rack.is_enabled());
    Node& node = *project.node(id(2));
    SignalLog log;
    Notifier& notifier = project;
    log.watch(&notifier, &Notifier::rack_name_changed, "name_changed");
    log.watch(&notifier, &Notifier::rack_is_enabled_changed, "is_enabled_changed");
    log.watch(&notifier, &Notifier::kind_changed, "impl_id_changed");

    rack.set_name("Alerts");
    rack.set_name("Alerts");
    rack.set_name("alerts");
    rack.set_is_enabled(true);
    rack.set_is_enabled(false);
    rack.set_is_enabled(false);
    node.set_impl_id("io.ostrand.fork");
    node.set_impl_id("io.ostrand.loop");
    QCOMPARE(log.take(), QStringList({
        "name_changed(1,Alerts)", "name_changed(1,alerts)", "is_enabled_changed(1,false)",
        "impl_id_changed(2,io.ostrand.loop)",
    }));
}

// The snapshots show that added and removed signals fire after the maps have changed. Adding a
// rack does not list it in the profile. take_rack on an id already taken returns null, and node()
// on a taken id returns nullptr.
void TestModel::project_add_and_take()
{
    Project project;
    SignalLog log;
    const auto state = [&project] {
        return QStringLiteral("racks=%1 nodes=%2").arg(project.racks().size()).arg(project.nodes().size());
    };
    log.watch(&project, &Project::rack_added, "rack_added", state);
    log.watch(&project, &Project::rack_removed, "rack_removed", state);
    log.watch(&project, &Project::node_added, "node_added", state);
    log.watch(&project, &Project::node_removed, "node_removed", state);

    QVERIFY(project.add_rack(id(1), named_rack("A")));
    QVERIFY(project.add_node(id(2), std::make_unique<Node>("io.ostrand.fork")));
    QVERIFY(project.profile().rack_ids().isEmpty());

    auto node = project.take_node(id(2));
    QVERIFY(node);
    QCOMPARE(node->impl_id(), "io.ostrand.fork");
    auto rack = project.take_rack(id(1));
    QCOMPARE(rack->name(), "A");
    QVERIFY(!project.take_rack(id(1)));
    QCOMPARE(project.node(id(2)), nullptr);
    QCOMPARE(log.take(), QStringList({
        "rack_added(1) racks=1 nodes=0", "node_added(2) racks=1 nodes=1",
        "node_removed(2) racks=1 nodes=0", "rack_removed(1) racks=0 nodes=0",
    }));
}

// A second add under an id that is already used returns false, keeps the first rack and emits
// nothing. A null id is refused in the same way.
void TestModel::project_duplicate_add_keeps_existing()
{
    Project project;
    QVERIFY(project.add_rack(id(1), named_rack("first")));
    QSignalSpy spy(&project, &Project::rack_added);

    // The raw address is kept only so the sanitizer can check, after add_rack has consumed the
    // unique_ptr, that the rejected rack was freed; it is never dereferenced.
    Rack* duplicate = named_rack("second").release();
    QVERIFY(!project.add_rack(id(1), std::unique_ptr<Rack>(duplicate)));
#if defined(__SANITIZE_ADDRESS__)
    // Deleted: its memory is poisoned.
    QVERIFY(__asan_address_is_poisoned(duplicate));
#endif
    QCOMPARE(project.rack(id(1))->name(), "first");
    QVERIFY(!project.add_rack(QUuid(), named_rack("null id")));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(project.racks().size(), 1);
}

// new_rack_name gives the lowest n ≥ 1 whose numbered(n) matches no existing name exactly. Case
// matters, and the order of the existing names does not: with 3, 2 and 1 taken, the answer is
// "Rack 4".
void TestModel::new_rack_name_takes_first_free_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty project") << QStringList() << "Rack 1";
    QTest::newRow("gap at 2") << QStringList({"Rack 1", "Rack 3"}) << "Rack 2";
    QTest::newRow("case matters") << QStringList({"rack 1"}) << "Rack 1";
    QTest::newRow("1 to 3 taken") << QStringList({"Rack 3", "Rack 2", "Rack 1"}) << "Rack 4";
}

// Each name becomes a rack with ids 1, 2, … in row order, added to the project and appended to the
// profile.
void TestModel::new_rack_name_takes_first_free()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    Project project;
    uint n = 0;
    for (const QString& name : names) {
        project.add_rack(id(++n), named_rack(name));
        project.profile().insert(project.profile().size(), id(n));
    }
    QCOMPARE(new_rack_name(project, numbered), expected);
}

// With no project, every id maps to itself, on each call.
void TestModel::id_mapper_without_project_keeps_ids()
{
    IdMapper mapper;
    QCOMPARE(mapper.map(id(1)), id(1));
    QCOMPARE(mapper.map(id(1)), id(1));
}

// An id already used by a rack or node maps to a fresh, non-null id that the project does not use,
// and the same input keeps getting the same output. An id that is free maps to itself, and the
// mapper keeps that answer even after the id enters the project. Null maps to null.
void TestModel::id_mapper_remaps_collisions_consistently()
{
    Project project;
    project.add_rack(id(1), named_rack("A"));
    project.add_node(id(2), std::make_unique<Node>());
    IdMapper mapper(&project);

    const QUuid rack = mapper.map(id(1));
    const QUuid node = mapper.map(id(2));
    QVERIFY(rack != id(1) && !rack.isNull() && !project.racks().contains(rack));
    QVERIFY(node != id(2) && node != rack && !project.nodes().contains(node));
    QCOMPARE(mapper.map(id(2)), node);

    // A free id is kept, and stays kept after the read has added it to the project.
    QCOMPARE(mapper.map(id(3)), id(3));
    project.add_node(id(3), std::make_unique<Node>());
    QCOMPARE(mapper.map(id(3)), id(3));
    QCOMPARE(mapper.map(QUuid()), QUuid());
}

// QTEST_GUILESS_MAIN runs every slot under a QCoreApplication. The moc include is needed because
// TestModel is a Q_OBJECT declared in this .cpp.
QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
