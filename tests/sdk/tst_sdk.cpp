// The plugin SDK through a small plugin built on it (sdk_test_plugin.cpp), loaded by the
// host's loader into racks: registration, the bounded name copy, the shared client's life
// and the release of every event handle.
#include "nodes/node_rig.h"

#include "engine/event_handle.h"
#include "engine/node_instance.h"
#include "engine/node_manager.h"

#include <QCoreApplication>
#include <QTest>

using namespace luma;
using test::NodeRig;
using test::RackSpec;

namespace {

// Filled by sdk_test_report, which the test plugin calls when its client is made or deleted and
// when the factory signals a state change; init clears it, so each test compares only the reports
// its own steps caused.
QStringList reports;

const char* const user_kind = "io.example.sdktest.user";

test::RigPlugins sdk_test_plugin()
{
    // Only the plugin path is given, with no setup step to run after loading.
    return {{SDK_TEST_PLUGIN}};
}

} // namespace

// C linkage gives the plugin, built on the SDK alone, a plain symbol name to resolve from the
// executable.
extern "C" LUMA_API void sdk_test_report(const char* what)
{
    reports << QString::fromUtf8(what);
}

class TestSdk : public QObject {
    Q_OBJECT
private slots:
    void init() { reports.clear(); }

    void plugin_kinds_and_migrations_are_registered()
    {
        NodeRig rig({{"R", {{"u", user_kind}, {"e", "io.example.sdktest.echo"},
                            {"retired", "io.example.sdktest.old"}}}},
                    sdk_test_plugin());
        // The rig's handle is cast to the host's Plugin to read the info the loader took from the
        // plugin.
        const auto* plugin = reinterpret_cast<pluginhost::Plugin*>(rig.plugin("io.example.sdktest"));
        QVERIFY(plugin);
        QCOMPARE(plugin->info.name, "SDK test");
        QCOMPARE(plugin->info.version.toString(), "0.9.4");
        QCOMPARE(plugin->info.author, "Ostrand");
        QCOMPARE(plugin->info.description, "Exercises the plugin SDK.");
        QCOMPARE(rig.manager("u").instance()->definition().category, "Actions");
        // Both sides are masked with decoration_mask, so only the bits an instance keeps are
        // compared.
        QCOMPARE(rig.manager("u").instance()->decoration(), 35u & engine::NodeInstance::decoration_mask);
        QCOMPARE(rig.manager("e").instance()->definition().category, "Sources");
        QCOMPARE(rig.manager("e").instance()->decoration(), 41u & engine::NodeInstance::decoration_mask);
        QCOMPARE(rig.node_name("e"), "Echo");
        // The node asked for under the retired kind id is created through the migration, which
        // names the echo kind, so its definition id is the echo id.
        QCOMPARE(rig.manager("retired").instance()->definition().id, "io.example.sdktest.echo");
    }

    void long_translated_name_is_cut_at_255_bytes()
    {
        NodeRig rig({{"R", {{"long", "io.example.sdktest.long"}}}}, sdk_test_plugin());
        const QByteArray name = rig.node_name("long").toUtf8();
        // The long kind's translated name is 300 bytes; copying it into the name buffer keeps the
        // first 255.
        QCOMPARE(name.size(), 255);
        QVERIFY(name.startsWith("A very long name xxx"));
    }

    void client_kept_when_the_last_user_is_replaced_within_one_pass()
    {
        NodeRig rig({{"R", {{"a", user_kind}}}}, sdk_test_plugin());
        QCOMPARE(reports, QStringList({"client made", "client state changed"}));
        const QString client = rig.node_name("a");
        reports.clear();

        // Removal and the new user fall in the same pass, so b takes the share a held: no "client
        // deleted", no second "client made", and b is named after the same client as a.
        rig.remove_node("R", "a");
        rig.add_node("R", "b", user_kind);
        // Lets the deferred pass run; the reports must still be empty after it.
        QTest::qWait(50);
        QCOMPARE(reports, QStringList());
        QCOMPARE(rig.node_name("b"), client);
    }

    void client_released_on_the_next_pass_after_its_last_user()
    {
        NodeRig rig({{"R", {{"a", user_kind}, {"b", user_kind}}}}, sdk_test_plugin());
        reports.clear();

        rig.remove_node("R", "a");
        // The pass after a's removal runs here, but b still holds a share, so nothing is deleted.
        QCoreApplication::processEvents();
        QCOMPARE(reports, QStringList());

        rig.remove_node("R", "b");
        // Removing the last user deletes nothing by itself; the release waits for the next event
        // pass.
        QCOMPARE(reports, QStringList());
        QCoreApplication::processEvents();
        QCOMPARE(reports, QStringList({"client deleted", "client state changed"}));
    }

    void every_event_handle_is_released_once()
    {
        NodeRig rig({{"R", {{"echo", "io.example.sdktest.echo", {}, {{"p", "test.pass"}}},
                            {"after", "test.pass"}}}},
                    sdk_test_plugin());
        const engine::EventScope first = rig.post("R", "first");
        const engine::EventScope second = rig.post("R", "second");
        const auto events = [&rig] { return rig.log.filter(":event:"); };
        // Each of the two posts gives three lines: its echo reaching p and then after, and the
        // original reaching after, so six in all.
        QVERIFY(NodeRig::wait_for([&] { return events().size() == 6; }));
        // The echoes go through the echo node's children and, back from there, on to its
        // sibling, as the originals do.
        QStringList seen = events();
        seen.sort();
        QCOMPARE(seen, QStringList({"after:event:", "after:event:", "after:event:first",
                                    "after:event:second", "p:event:", "p:event:"}));
        // The last echo p received carries the second post's id.
        QCOMPARE(rig.last_keys.value("p"), QStringList({"echo=second"}));
        QVERIFY(NodeRig::wait_for([&] {
            // A count of 1 means only this test's EventScope still holds each event, so every
            // handle the plugin was given has been released.
            return first->ref.loadRelaxed() == 1 && second->ref.loadRelaxed() == 1;
        }));
    }
};

QTEST_MAIN(TestSdk)
#include "tst_sdk.moc"
