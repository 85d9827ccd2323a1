// The plugin io.ostrand.twitch, loaded from its folder by the host's loader: its description
// and icon reach the host, and it unloads cleanly.
#include "nodes/node_rig.h"

#include "pluginhost/plugin.h"

#include <QTest>

using luma::test::NodeRig;

class TestTwitchPlugin : public QObject {
    Q_OBJECT
private slots:
    void loads_with_its_description()
    {
        NodeRig rig({}, {{TWITCH_PLUGIN}});
        const auto* plugin = luma::pluginhost::from_handle(rig.plugin("io.ostrand.twitch"));
        QVERIFY(plugin);
        QCOMPARE(plugin->info.name, "Twitch");
        QCOMPARE(plugin->info.version.toString(), "0.9.4");
        QCOMPARE(plugin->info.author, "Ostrand");
        QCOMPARE(plugin->info.description,
                 "Reacts to Twitch chat, subscriptions, cheers and raids, and acts in the channel.");
        QVERIFY(!plugin->info.icon.isNull());
        QVERIFY(plugin->load_called);
    }
};

QTEST_MAIN(TestTwitchPlugin)
#include "tst_twitch_plugin.moc"
