// The gamepad plugin loaded by the host's loader into racks, over its simulated pads and
// simulated virtual-pad bus (the hidden preference "simulatedpads"): button sources, the
// actions on the virtual pad and on a physical pad's motors, stored attribute names, and
// the preferences page of the virtual pad.
#include "nodes/node_rig.h"

#include "engine/node_manager.h"
#include "engine/property_surface.h"
#include "lui/page.h"
#include "model/property_collection.h"
#include "platform/pad_simulated.h"
#include "pluginhost/plugin_messages.h"

#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace luma;
using platform::PadSimulation;
using platform::PadState;
using test::NodeRig;
namespace button = platform::pad_button;

namespace {

// Kind identifiers of the source nodes that fire on a button press and on a button release.
const char* const press_kind = "io.ostrand.gamepad.onbuttonpress";
const char* const release_kind = "io.ostrand.gamepad.onbuttonrelease";

test::RigPlugins gamepad_plugin()
{
    // Pairs the plugin's library path with a callback that sets "simulatedpads" in the plugin's
    // preferences store through the public store API.
    return {{GAMEPAD_PLUGIN}, [](NodeRig& rig) {
                luma_store_set_bool(luma_plugin_preferences_store(rig.plugin("io.ostrand.gamepad")),
                                    "simulatedpads", true);
            }};
}

// The loaded plugin's simulated pads; each rig loads the plugin afresh, with none plugged in.
PadSimulation& simulation()
{
    // Opens the library at the same path as the loaded plugin and resolves its exported
    // gamepad_pad_simulation. If the symbol is missing, qFatal ends the whole run rather than
    // failing one slot.
    QLibrary library(GAMEPAD_PLUGIN);
    auto get = reinterpret_cast<PadSimulation* (*)()>(library.resolve("gamepad_pad_simulation"));
    if (!get)
        qFatal("the gamepad plugin has no simulation");
    return *get();
}

pluginhost::Plugin& plugin(const NodeRig& rig)
{
    // Casts the opaque handle the rig returns to the host's pluginhost::Plugin, to reach the
    // plugin's preferences.
    return *reinterpret_cast<pluginhost::Plugin*>(rig.plugin("io.ostrand.gamepad"));
}

// The preferences page, shown.
QWidget* preferences_page(const NodeRig& rig)
{
    engine::PropertySurface& surface = plugin(rig).preferences->surface();
    // The page is attached to a surface only once. invalidate then rebuilds the page from the
    // current preferences, and processEvents lets queued updates reach the widgets before the page
    // is shown.
    if (!surface.page())
        lui::attach_collection_page(surface, plugin(rig).preferences->commands());
    surface.invalidate();
    QCoreApplication::processEvents();
    return rig.shown(surface);
}

QStringList label_texts(QWidget* page)
{
    // Only visible, non-empty labels count, so a hidden status line cannot match an expected
    // outcome.
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (!label->isHidden() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Turns the virtual pad on through the preferences and waits until the page says how it went.
void enable_virtual_pad(const NodeRig& rig, const QString& outcome)
{
    // Sets the stored flag first, then asks the plugin to read its preferences again, so it sees
    // the change. If the wait times out, the failure message lists every label text on the page.
    luma_store_set_bool(luma_plugin_preferences_store(rig.plugin("io.ostrand.gamepad")),
                        "virtualenabled", true);
    luma_plugin_invalidate_preferences(rig.plugin("io.ostrand.gamepad"));
    QWidget* page = preferences_page(rig);
    QVERIFY2(NodeRig::wait_for([&] { return label_texts(page).contains(outcome); }),
             qPrintable(label_texts(page).join(" | ")));
}

PadState virtual_state()
{
    // The virtual pad's current report, read at whichever user index the simulation gave it.
    return simulation().state(simulation().virtual_user());
}

test::NodeSpec node(const QString& name, const QString& kind, int pad, const char* attribute,
                    QList<QStringList> more = {}, QList<test::NodeSpec> children = {})
{
    // Two prepends in reverse order put "!gamepad" (the pad number) first and "!attribute" second,
    // ahead of any extra properties the caller passed.
    more.prepend({"!attribute", "string", attribute});
    more.prepend({"!gamepad", "int", QString::number(pad)});
    return {name, kind, more, children};
}

} // namespace

class TestGamepad : public QObject {
    Q_OBJECT
private slots:
    void button_sources_fire_on_press_and_release_and_not_while_unplugged()
    {
        // The press source logs "p:..." and the release source logs "r:..." through their child
        // pass nodes. The node names carry the pad's display name only while that pad is
        // connected.
        NodeRig rig({{"R", {node("down", press_kind, 0, "button_a", {}, {{"p", "test.pass"}}),
                            node("up", release_kind, 0, "button_a", {}, {{"r", "test.pass"}})}}},
                    gamepad_plugin());
        simulation().plug(0);
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("down") == "On A pressed on Gamepad 1"; }));
        QCOMPARE(rig.node_name("up"), "On A released on Gamepad 1");

        simulation().set_state(0, PadState{button::a, 0, 0, 0, 0, 0, 0});
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        // Adding B while A is held fires nothing, and letting go of both fires one release, so the
        // log holds exactly two entries.
        simulation().set_state(0, PadState{button::a | button::b, 0, 0, 0, 0, 0, 0});
        simulation().set_state(0, PadState{});
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 2; }));
        QCOMPARE(rig.log, QStringList({"p:event:", "r:event:"}));
        // The first fired event carries no keys.
        QCOMPARE(rig.keys[0], QStringList());

        // Gone: the names fall back and nothing fires, whatever the pad would show.
        simulation().unplug(0);
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("down") == "On gamepad button pressed"; }));
        simulation().set_state(0, PadState{button::a, 0, 0, 0, 0, 0, 0});
        // Gives the plugin 50 ms in which a wrongly fired press would show up; the log must still
        // hold two entries.
        QTest::qWait(50);
        QCOMPARE(rig.log.size(), 2);

        // Back with A held: one press.
        simulation().plug(0);
        simulation().set_state(0, PadState{button::a, 0, 0, 0, 0, 0, 0});
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 3; }));
        // A second wait, so that a duplicate press after replugging would have time to appear.
        QTest::qWait(50);
        QCOMPARE(rig.log, QStringList({"p:event:", "r:event:", "p:event:"}));
    }

    void plugin_loaded_again_in_one_process_still_sees_pads()
    {
        // Each load is a fresh image of the library, which must not meet what the last one
        // left in the process.
        for (int load = 1; load <= 3; ++load) {
            // Each pass builds a new rig, which loads the plugin again, and the node must still
            // name pad 0 once it is plugged.
            NodeRig rig({{"R", {node("down", press_kind, 0, "button_a")}}}, gamepad_plugin());
            simulation().plug(0);
            QVERIFY2(NodeRig::wait_for([&] { return rig.node_name("down") == "On A pressed on Gamepad 1"; }),
                     qPrintable(QString("load %1").arg(load)));
        }
    }

    void stored_attribute_survives_an_unplugged_pad()
    {
        // Pad 2 is never plugged, so the name falls back to the generic text. Even so, the second
        // combo box on the page still shows X, and the stored properties keep "button_x" and pad
        // 2.
        NodeRig rig({{"R", {node("x", press_kind, 2, "button_x")}}}, gamepad_plugin());
        QCOMPARE(rig.node_name("x"), "On gamepad button pressed");
        QComboBox* attribute = rig.page("x")->findChildren<QComboBox*>().value(1);
        QVERIFY(attribute);
        QCOMPARE(attribute->currentText(), "X");
        const auto stored = rig.manager("x").snapshot();
        QCOMPARE(stored->find("!attribute")->value().as_string(), "button_x");
        QCOMPARE(rig.manager("x").node().properties().find("!gamepad")->value().as_int(), 2);
    }

    void press_button_action_holds_for_its_seconds_then_releases()
    {
        NodeRig rig({{"R", {node("press", "io.ostrand.gamepad.pressgamepadbutton", 4, "button_y",
                                 {{"!seconds", "float", "0.5"}})}}},
                    gamepad_plugin());
        // The virtual pad must be ready before any action can drive it.
        enable_virtual_pad(rig, "Ready: games see it as Virtual Xbox 360 controller.");
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("press") == "Press Y on Virtual Xbox 360 controller"; }));

        QElapsedTimer clock;
        clock.start();
        rig.post("R", "go");
        // Y must be seen held, still held 300 ms later, and released afterwards. At least 490 ms
        // must pass from the post, which allows 10 ms of timer slack on the 0.5 s setting.
        QVERIFY(NodeRig::wait_for([] { return virtual_state().buttons == button::y; }, 2000));
        QTest::qWait(300);
        QCOMPARE(virtual_state().buttons, button::y);
        QVERIFY(NodeRig::wait_for([] { return virtual_state().buttons == 0; }, 3000));
        QVERIFY2(clock.elapsed() >= 490, qPrintable(QString::number(clock.elapsed())));
    }

    void later_random_action_on_a_stick_replaces_the_earlier()
    {
        // Both nodes in R act on the left stick of the virtual pad, the still one after the wide
        // one. The lone wide node in "Wide" proves beforehand that the wiggle moves the stick.
        NodeRig rig({{"R", {node("wide", "io.ostrand.gamepad.wigglegamepadstick", 4, "stick_left",
                                 {{"!frequency", "int", "200"}, {"!amplitude", "int", "100"}}),
                            node("still", "io.ostrand.gamepad.wigglegamepadstick", 4, "stick_left",
                                 {{"!frequency", "int", "200"}, {"!amplitude", "int", "0"}})}},
                     {"Wide", {node("alone", "io.ostrand.gamepad.wigglegamepadstick", 4, "stick_left",
                                    {{"!frequency", "int", "200"}, {"!amplitude", "int", "100"}})}}},
                    gamepad_plugin());
        enable_virtual_pad(rig, "Ready: games see it as Virtual Xbox 360 controller.");

        // Alone, the wide wiggle moves the stick.
        rig.post("Wide", "go");
        QVERIFY(NodeRig::wait_for([] { return virtual_state().thumb_lx != 0; }, 2000));

        // Followed by a still one on the same stick, the stick comes to rest and stays there.
        rig.post("R", "go");
        QVERIFY(NodeRig::wait_for([] { return virtual_state().thumb_lx == 0; }, 2000));
        // Twenty samples 15 ms apart, about 300 ms in all, check that the earlier wiggle does not
        // move the stick again.
        for (int sample = 0; sample < 20; ++sample) {
            QTest::qWait(15);
            QCOMPARE(virtual_state().thumb_lx, int16_t(0));
            QCOMPARE(virtual_state().thumb_ly, int16_t(0));
        }
    }

    void random_trigger_with_amplitude_zero_leaves_the_fed_trigger()
    {
        NodeRig rig({{"R", {node("t", "io.ostrand.gamepad.randompressgamepadtrigger", 4,
                                 "trigger_left", {{"!amplitude", "int", "0"}})}}},
                    gamepad_plugin());
        simulation().plug(0);
        // Pad 0 is chosen as the feed before the virtual pad is turned on, so the virtual left
        // trigger follows the physical one to 77. A random trigger with amplitude 0 must leave
        // that value in place.
        luma_store_set_int(luma_plugin_preferences_store(rig.plugin("io.ostrand.gamepad")),
                           "feedgamepad", 0);
        enable_virtual_pad(rig, "Ready: games see it as Virtual Xbox 360 controller.");
        simulation().set_state(0, PadState{0, 77, 0, 0, 0, 0, 0});
        QVERIFY(NodeRig::wait_for([] { return virtual_state().left_trigger == 77; }, 2000));

        rig.post("R", "go");
        for (int sample = 0; sample < 20; ++sample) {
            QTest::qWait(15);
            QCOMPARE(virtual_state().left_trigger, uint8_t(77));
        }
    }

    void test_button_runs_the_action_and_stop_test_ends_it()
    {
        NodeRig rig({{"R", {node("press", "io.ostrand.gamepad.pressgamepadbutton", 4, "button_b",
                                 {{"!seconds", "float", "30"}})}}},
                    gamepad_plugin());
        enable_virtual_pad(rig, "Ready: games see it as Virtual Xbox 360 controller.");
        // A 30-second press started from the Test button holds B until Stop test ends it. The
        // button label switching back to Test shows the run is over.
        QTest::mouseClick(rig.button("press", "Test"), Qt::LeftButton);
        QVERIFY(NodeRig::wait_for([] { return virtual_state().buttons == button::b; }, 2000));
        QVERIFY(NodeRig::wait_for([&] { return rig.button("press", "Stop test") != nullptr; }));
        QTest::mouseClick(rig.button("press", "Stop test"), Qt::LeftButton);
        QVERIFY(NodeRig::wait_for([] { return virtual_state().buttons == 0; }, 2000));
        QVERIFY(NodeRig::wait_for([&] { return rig.button("press", "Test") != nullptr; }));
    }

    void rumble_action_drives_a_physical_pad_and_stops()
    {
        NodeRig rig({{"R", {node("rumble", "io.ostrand.gamepad.rumblegamepad", 1, "motor_right",
                                 {{"!strength", "int", "50"}, {"!seconds", "float", "0.3"}})}}},
                    gamepad_plugin());
        simulation().plug(1);
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("rumble") == "Rumble Small motor of Gamepad 2"; }));
        rig.post("R", "go");
        // Strength 50 on the right motor of pad 1 shows as 32768 on that motor while the left
        // motor stays 0, and both are 0 again after 0.3 s.
        QVERIFY(NodeRig::wait_for([] { return simulation().motors(1).second == 32768; }, 2000));
        QCOMPARE(simulation().motors(1).first, uint16_t(0));
        QVERIFY(NodeRig::wait_for([] { return simulation().motors(1).second == 0; }, 3000));
    }

    void virtual_pad_page_data()
    {
        // Columns: how many pads are plugged before turning on, whether the bus driver is
        // installed, and the status text the page must show.
        QTest::addColumn<int>("pads");
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("status");
        QTest::newRow("connected") << 2 << true << "Ready: games see it as Virtual Xbox 360 controller.";
        QTest::newRow("no driver") << 0 << false
                                   << "Lumawell may not create controllers on this computer. Load the kernel's uinput module (run \"sudo modprobe uinput\", and add \"uinput\" to /etc/modules-load.d/ to keep it), then install the file 70-lumawell-uinput.rules from Lumawell into /etc/udev/rules.d/ and log out and in again, so that your account may use /dev/uinput.";
        QTest::newRow("no free slot") << 4 << true
                                      << "Four controllers are connected already, and games only see four. Unplug one and turn the virtual controller off and on again.";
    }

    void virtual_pad_page()
    {
        QFETCH(int, pads);
        QFETCH(bool, driver);
        QFETCH(QString, status);
        NodeRig rig({{"R", {}}}, gamepad_plugin());
        for (int user = 0; user < pads; ++user)
            simulation().plug(user);
        simulation().set_bus_installed(driver);
        // Before turning on, the page must show the update-rate setting and say the virtual
        // controller is off.
        const QStringList first = label_texts(preferences_page(rig));
        QVERIFY2(first.contains("Update rate") && first.contains("The virtual controller is off."),
                 qPrintable(first.join(" | ")));
        enable_virtual_pad(rig, status);
        QWidget* page = preferences_page(rig);
        QComboBox* feed = page->findChild<QComboBox*>();
        // Both failure rows leave no virtual user, and either no feed combo box or a hidden one.
        if (!driver || pads == 4) {
            QVERIFY(!feed || feed->isHidden());
            QCOMPARE(simulation().virtual_user(), -1);
            return;
        }
        // The virtual pad took user index 2 and is not offered as its own feed.
        QCOMPARE(simulation().virtual_user(), 2);
        QVERIFY(feed);
        QStringList options;
        for (int at = 0; at < feed->count(); ++at)
            options << feed->itemText(at);
        // Pads at user indices 0 and 1 push the virtual pad to index 2, which is left out of the
        // feed list. Index 3 is offered as "Gamepad 4" and marked disconnected.
        QCOMPARE(options, QStringList({"None", "Gamepad 1", "Gamepad 2", "Gamepad 4 (disconnected)"}));

        // Hiding the fed pad is explained, not done.
        QPushButton* hide = nullptr;
        for (QPushButton* button : page->findChildren<QPushButton*>()) {
            if (button->text() == "How do I hide the fed gamepad from games?")
                hide = button;
        }
        QVERIFY(hide);
        // Through the host, which shows it over the window (or logs it without one).
        QList<pluginhost::PluginMessage> messages;
        // The presenter records messages instead of showing them and returns 0. The scope guard
        // restores the default presenter even if a check below returns early.
        pluginhost::set_message_presenter([&messages](const pluginhost::PluginMessage& message) {
            messages << message;
            return 0u;
        });
        const auto unset = qScopeGuard([] { pluginhost::set_message_presenter({}); });
        QTest::mouseClick(hide, Qt::LeftButton);
        QVERIFY(NodeRig::wait_for([&] { return !messages.isEmpty(); }));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].plugin, "io.ostrand.gamepad");
        QCOMPARE(messages[0].level, LUMA_MESSAGE_INFO);
        QCOMPARE(messages[0].title, "How do I hide the fed gamepad from games?");
        QVERIFY(messages[0].text.startsWith("Games see both your gamepad and the virtual controller"));
        // The message is shown without the plugin waiting on an answer.
        QCOMPARE(messages[0].wait, false);
    }
};

// QTEST_MAIN builds a full application object, which the widget pages and mouse clicks here need.
QTEST_MAIN(TestGamepad)
#include "tst_gamepad.moc"
