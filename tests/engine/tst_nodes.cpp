// The node registry, kind resolution with migrations, and the life of node instances,
// driven by node kinds written in C.
#include "rig.h"

#include "engine/icon.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace luma::engine;
using luma::model::PropertyValue;
using luma::test::plugin_info;
using luma::test::Rig;

namespace {

// Gives each definition a create callback without building any state; these definitions are only
// registered, never instantiated.
void* create_nothing(luma_node*)
{
    return nullptr;
}

// Value-initialisation leaves every other field zero or null, such as category and icon, so the
// registry's plugin fallbacks apply. The id also serves as the display name.
luma_node_def kind(const char* id)
{
    luma_node_def def{};
    def.id = id;
    def.name = id;
    def.create = create_nothing;
    return def;
}

// Encodes a 4×4 red image as PNG in memory. Red tells a decoded node icon apart from the blue
// plugin pixmap.
QByteArray png_bytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

PropertyValue int_value(int value)
{
    return PropertyValue::integer(value);
}

} // namespace

class TestNodes : public QObject {
    Q_OBJECT
private slots:
    void registration_is_reserved_before_commit();
    void failed_load_leaves_nothing();
    void category_and_icon_fall_back_to_the_plugin();
    void icon_formats_data();
    void icon_formats();

    void unknown_kind_keeps_the_node();
    void migration_outcomes_data();
    void migration_outcomes();
    void setup_loads_only_when_asked();
    void kind_change_saves_old_and_loads_new();
    void name_is_cut_at_255_bytes();
    void decoration_keeps_five_bits();
    void snapshot_uses_a_fresh_collection();
    void property_page_rebuilds_are_queued();
    void node_handles_without_instance_are_harmless();
};

// A registration first goes into the load's pending list and is logged. It becomes visible through
// find only after commit, yet a pending id already counts as taken.
void TestNodes::registration_is_reserved_before_commit()
{
    NodeRegistry registry;
    luma_load load = registry.start_load(plugin_info("io.example.a", "A"));
    const luma_node_def def = kind("io.example.kind");
    QTest::ignoreMessage(QtInfoMsg, "io.example.a registered node io.example.kind");
    luma_register_node(&load, &def);
    QTest::ignoreMessage(QtWarningMsg, "io.example.a can't register node io.example.kind: already exists");
    luma_register_node(&load, &def);
    // The duplicate in the same load was refused, so only one definition is pending.
    QCOMPARE(load.pending_nodes.size(), size_t(1));
    QVERIFY(!registry.find("io.example.kind"));

    // Another plugin is refused while the first one's registration is still pending...
    luma_load other = registry.start_load(plugin_info("io.example.b", "B"));
    QTest::ignoreMessage(QtWarningMsg, "io.example.b can't register node io.example.kind: already exists");
    luma_register_node(&other, &def);
    // ...and after it was committed.
    registry.commit(load);
    QTest::ignoreMessage(QtWarningMsg, "io.example.b can't register node io.example.kind: already exists");
    luma_register_node(&other, &def);
    QVERIFY(registry.find("io.example.kind"));
    QCOMPARE(registry.definitions().size(), size_t(1));

    // A migration definition carrying only its old id is enough to test registration and refusal
    // of duplicates.
    const luma_migration_def migration{"io.example.old", nullptr, nullptr};
    QTest::ignoreMessage(QtInfoMsg, "io.example.b registered migration io.example.old");
    luma_register_node_migration(&other, &migration);
    QTest::ignoreMessage(QtWarningMsg, "io.example.b can't register migration io.example.old: already exists");
    luma_register_node_migration(&other, &migration);
    // The calls with a null load and with a null definition are made with no expected message set
    // up; the test only needs them to return.
    luma_register_node(nullptr, &def);
    luma_register_node(&other, nullptr);
}

// discard drops everything that a failed load left pending, both nodes and migrations.
void TestNodes::failed_load_leaves_nothing()
{
    NodeRegistry registry;
    luma_load failing = registry.start_load(plugin_info("io.example.a", "A"));
    const luma_node_def def = kind("io.example.kind");
    const luma_migration_def migration{"io.example.old", nullptr, nullptr};
    luma_register_node(&failing, &def);
    luma_register_node_migration(&failing, &migration);
    registry.discard(failing);
    QVERIFY(!registry.find("io.example.kind"));
    QVERIFY(!registry.find_migration("io.example.old"));

    // The ids are free again for a plugin that loads.
    luma_load next = registry.start_load(plugin_info("io.example.b", "B"));
    luma_register_node(&next, &def);
    luma_register_node_migration(&next, &migration);
    registry.commit(next);
    // The definition now belongs to the second plugin, which shows that nothing of the discarded
    // load survived.
    QCOMPARE(registry.find("io.example.kind")->plugin.id, "io.example.b");
    QVERIFY(registry.find_migration("io.example.old"));
}

// A definition without category or icon takes the plugin's name "Example" and its blue pixmap. A
// definition with its own category and PNG icon keeps both, and the icon decodes to red.
void TestNodes::category_and_icon_fall_back_to_the_plugin()
{
    NodeRegistry registry;
    QPixmap plugin_pixmap(8, 8);
    plugin_pixmap.fill(Qt::blue);
    luma_load load = registry.start_load(plugin_info("io.example.a", "Example", plugin_pixmap));
    luma_node_def plain = kind("io.example.plain");
    luma_register_node(&load, &plain);
    const QByteArray png = png_bytes();
    // The icon_formats rows name format number 5 as PNG.
    const luma_icon icon{5, png.constData(), png.size()};
    luma_node_def own = kind("io.example.own");
    own.category = "Filters";
    own.icon = &icon;
    luma_register_node(&load, &own);
    registry.commit(load);

    const auto first = registry.find("io.example.plain");
    QCOMPARE(first->category, "Example");
    QCOMPARE(first->icon.pixmap(8, 8).toImage().pixelColor(0, 0), QColor(Qt::blue));
    const auto second = registry.find("io.example.own");
    QCOMPARE(second->category, "Filters");
    QCOMPARE(second->icon.pixmap(4, 4).toImage().pixelColor(0, 0), QColor(Qt::red));
    // The first definition returned is the first one registered, io.example.plain.
    QCOMPARE(registry.definitions().front()->id, "io.example.plain");
}

// Each row gives a format number, the image bytes, the size passed in and whether decoding must
// produce an icon.
void TestNodes::icon_formats_data()
{
    QTest::addColumn<uint>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("decodes");

    const QByteArray png = png_bytes();
    QTest::newRow("png named") << 5u << png << qint64(png.size()) << true;
    // Format 0 and an unknown number such as 77 both fall back to detecting the format from the
    // bytes.
    QTest::newRow("detected") << 0u << png << qint64(png.size()) << true;
    QTest::newRow("unknown number detects") << 77u << png << qint64(png.size()) << true;
    // A format number that names another format does not fall back to detection, so valid PNG
    // bytes still fail.
    QTest::newRow("named wrongly") << 1u << png << qint64(png.size()) << false;
    // The size has bit 40 set on top of the real length. Only the low bits are used, so the PNG
    // still decodes.
    QTest::newRow("high size bits ignored") << 5u << png << (qint64(1) << 40 | png.size()) << true;
    QTest::newRow("garbage") << 0u << QByteArray("not an image") << qint64(12) << false;
    // A size of zero gives no icon even though the buffer holds a valid PNG.
    QTest::newRow("zero size") << 5u << png << qint64(0) << false;
}

void TestNodes::icon_formats()
{
    QFETCH(uint, format);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, size);
    QFETCH(bool, decodes);
    const luma_icon icon{format, bytes.constData(), size};
    // A failed decode yields a null result, which the row's flag must match.
    QCOMPARE(!decode_icon(&icon).isNull(), decodes);
}

// A node whose kind is not registered keeps its kind id and its stored properties. It gets a
// warning, no instance and no snapshot.
void TestNodes::unknown_kind_keeps_the_node()
{
    Rig rig;
    const QUuid id = rig.add_model_node("N", "io.gone.kind");
    rig.node(id).properties().find_or_create("io.gone.kind.value")->set(int_value(3));
    QTest::ignoreMessage(QtWarningMsg, "Unknown node io.gone.kind");
    NodeManager& manager = rig.make_manager(id, true);
    QVERIFY(!manager.instance());
    QCOMPARE(rig.node(id).impl_id(), "io.gone.kind");
    QCOMPARE(rig.node(id).properties().find("io.gone.kind.value")->value(), int_value(3));
    QVERIFY(!manager.snapshot());
}

// Each row gives a retired kind id, the two log lines expected, the kind id the node must end up
// with and whether an instance is made. Both failure rows keep the retired id.
void TestNodes::migration_outcomes_data()
{
    QTest::addColumn<QString>("retired");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("impl_id");
    QTest::addColumn<bool>("has_instance");

    QTest::newRow("success") << "test.retired"
        << QStringList({"Node test.retired requires migration", "  Migration to test.state succeeded"})
        << "test.state" << true;
    QTest::newRow("unknown target") << "test.retired_unknown"
        << QStringList({"Node test.retired_unknown requires migration",
                        "  Migration failed: mapped node test.nowhere is unknown"})
        << "test.retired_unknown" << false;
    QTest::newRow("mapper fails") << "test.retired_failing"
        << QStringList({"Node test.retired_failing requires migration",
                        "  Migration failed: mapper did not succeed"})
        << "test.retired_failing" << false;
}

void TestNodes::migration_outcomes()
{
    QFETCH(QString, retired);
    QFETCH(QStringList, messages);
    QFETCH(QString, impl_id);
    QFETCH(bool, has_instance);

    Rig rig;
    const QUuid id = rig.add_model_node("N", retired);
    rig.node(id).properties().find_or_create(retired + ".count")->set(int_value(7));
    QTest::ignoreMessage(QtInfoMsg, qPrintable(messages[0]));
    // The second line is logged as info when the migration succeeds and as a warning when it
    // fails.
    QTest::ignoreMessage(has_instance ? QtInfoMsg : QtWarningMsg, qPrintable(messages[1]));
    QSignalSpy kind_changes(&rig.project, &luma::model::Project::kind_changed);
    NodeManager& manager = rig.make_manager(id, true);

    QCOMPARE(rig.node(id).impl_id(), impl_id);
    QCOMPARE(manager.instance() != nullptr, has_instance);
    // The project reports a kind change only when the migration succeeded and the node switched to
    // the new kind.
    QCOMPARE(kind_changes.count(), has_instance ? 1 : 0);
    if (has_instance) {
        // One instance, made once, loaded from what the mapper wrote.
        QCOMPARE(rig.log, QStringList({"N:create", "N:load"}));
        // The 7 stored under "<retired>.count" reaches the new kind's state, which names itself
        // "value=7".
        QCOMPARE(manager.instance()->instance_name(), "value=7");
    }
}

// The flag passed to make_manager decides whether the new instance loads its stored state. With
// true, the log shows create then load; with false, only create, so the name shows the default
// value 0.
void TestNodes::setup_loads_only_when_asked()
{
    Rig rig;
    const QUuid opened = rig.add_model_node("Opened", "test.state");
    const QUuid added = rig.add_model_node("Added", "test.state");
    for (const QUuid& id : {opened, added})
        rig.node(id).properties().find_or_create("test.state.value")->set(int_value(5));
    QSignalSpy name_spy(&rig.make_manager(opened, true), &NodeManager::instance_name_changed);
    rig.make_manager(added, false);

    QCOMPARE(rig.log, QStringList({"Opened:create", "Opened:load", "Added:create"}));
    QCOMPARE(rig.manager(opened).instance()->instance_name(), "value=5");
    QCOMPARE(rig.manager(added).instance()->instance_name(), "value=0");
}

void TestNodes::kind_change_saves_old_and_loads_new()
{
    Rig rig;
    const QUuid id = rig.add_model_node("N", "test.state");
    auto& properties = rig.node(id).properties();
    properties.find_or_create("test.state.value")->set(int_value(4));
    NodeManager& manager = rig.make_manager(id, true);
    rig.log.clear();
    QSignalSpy names(&manager, &NodeManager::instance_name_changed);

    // Switching kinds saves the old instance, destroys it and creates the new one. test.pass logs
    // no load here.
    rig.node(id).set_impl_id("test.pass");
    QCOMPARE(rig.log, QStringList({"N:save", "N:destroy", "N:create"}));
    QCOMPARE(manager.instance()->definition().id, "test.pass");
    // The property surface's prefix follows the new kind id plus a dot.
    QCOMPARE(manager.surface().prefix(), "test.pass.");
    QCOMPARE(names.count(), 1);

    // Back again: the state saved under the old prefix is what the new instance loads.
    properties.find_or_create("test.state.value")->set(int_value(9));
    rig.log.clear();
    rig.node(id).set_impl_id("test.state");
    QCOMPARE(rig.log, QStringList({"N:destroy", "N:create", "N:load"}));
    QCOMPARE(manager.instance()->instance_name(), "value=9");
}

void TestNodes::name_is_cut_at_255_bytes()
{
    Rig rig;
    const QUuid id = rig.add_model_node("N", "test.longname");
    NodeManager& manager = rig.make_manager(id, true);
    // The test.longname kind's name comes back as exactly 255 'x' characters.
    QCOMPARE(manager.instance()->instance_name(), QString(255, 'x'));
}

void TestNodes::decoration_keeps_five_bits()
{
    Rig rig;
    const QUuid id = rig.add_model_node("N", "test.state");
    // With a stored value of 0xFFFF, the decoration read back is 47.
    rig.node(id).properties().find_or_create("test.state.value")->set(int_value(0xFFFF));
    NodeManager& manager = rig.make_manager(id, true);
    QCOMPARE(manager.instance()->decoration(), 47u);
    QSignalSpy spy(&manager, &NodeManager::decoration_changed);

    // to_handle turns the instance into the C handle. An invalidation that leaves the bits
    // unchanged emits no decoration_changed.
    luma_node_invalidate_decoration(to_handle(manager.instance()));
    QCOMPARE(spy.count(), 0); // same bits: nothing to report
    // A new instance starts clear and reports its bits once.
    rig.node(id).set_impl_id("test.pass");
    rig.node(id).set_impl_id("test.state");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager.instance()->decoration(), 47u);
}

// snapshot returns a separate collection holding only the instance's saved state. The node's own
// properties still hold just their single entry.
void TestNodes::snapshot_uses_a_fresh_collection()
{
    Rig rig;
    const QUuid id = rig.add_model_node("N", "test.state");
    rig.node(id).properties().find_or_create("test.state.value")->set(int_value(6));
    NodeManager& manager = rig.make_manager(id, true);
    const auto snapshot = manager.snapshot();
    QVERIFY(snapshot);
    QCOMPARE(snapshot->key_order(), QStringList({"test.state.value"}));
    QCOMPARE(snapshot->find("test.state.value")->value(), int_value(6));
    QCOMPARE(rig.node(id).properties().size(), 1);

    const QUuid plain = rig.add_model_node("P", "test.pass");
    // A test.pass node yields no snapshot.
    QVERIFY(!rig.make_manager(plain, true).snapshot());
}

// Making the manager leaves a property page rebuild pending, and rebuild clears it.
void TestNodes::property_page_rebuilds_are_queued()
{
    Rig rig;
    const QUuid id = rig.add_model_node("N", "test.state");
    NodeManager& manager = rig.make_manager(id, true);
    QVERIFY(manager.surface().rebuild_pending()); // every reload rebuilds the page
    manager.surface().rebuild();
    QVERIFY(!manager.surface().rebuild_pending());

    // Invalidating the properties marks a rebuild as pending. QTRY_VERIFY shows that it clears by
    // itself once the event loop runs, so the rebuild is queued rather than done at once.
    luma_node_invalidate_properties(to_handle(manager.instance()));
    QVERIFY(manager.surface().rebuild_pending());
    QTRY_VERIFY(!manager.surface().rebuild_pending());
}

// With a null handle, the sink getters return null and the invalidate calls just return.
void TestNodes::node_handles_without_instance_are_harmless()
{
    QCOMPARE(luma_node_parent_sink(nullptr), nullptr);
    QCOMPARE(luma_node_child_sink(nullptr), nullptr);
    luma_node_invalidate_name(nullptr);
    luma_node_invalidate_decoration(nullptr);
    luma_node_invalidate_properties(nullptr);
}

// QTEST_MAIN provides the GUI application object that QPixmap needs in the icon tests.
QTEST_MAIN(TestNodes)
#include "tst_nodes.moc"
