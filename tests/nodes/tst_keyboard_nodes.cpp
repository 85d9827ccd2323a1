// The keyboard kinds and their threads over a simulated keyboard: combinations, firing,
// the edit pause, sending, the wait modes and the queue.
#include "node_rig.h"

#include "../platform/fake_evdev.h"

#include "engine/node_instance.h"
#include "engine/node_manager.h"
#include "nodes/hotkey_watcher.h"
#include "nodes/key_sender.h"
#include "nodes/key_table.h"
#include "nodes/keyboard_service.h"
#include "platform/keyboard_setup.h"
#include "platform/keyboard_simulated.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <atomic>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace luma;
using platform::KeyInput;
using test::NodeRig;

namespace {

// Tests the hotkey and key-sending node kinds against a simulated keyboard, plus one test on a
// fake evdev device. init installs a fresh SimulatedKeyboard as the platform keyboard before every
// test, so key presses made by a test and keys sent by a node meet on one object. The watcher
// polls that keyboard to fire on-hotkey nodes. Trigger nodes queue key presses, and their `sent()`
// record is read back through the layout. cleanup stops the keyboard threads, so no thread from
// one test still runs against the keyboard the next init installs.
constexpr uint32_t shift = XKB_KEY_Shift_L, ctrl = XKB_KEY_Control_L, alt = XKB_KEY_Alt_L, key_a = XKB_KEY_a,
                   key_k = XKB_KEY_k, f3 = XKB_KEY_F3;

// Keeps only the log lines written by the test.pass children, such as "B:event:" (a node fired by
// a hotkey) or "After:event:e1" (a node passed the posted event "e1").
QStringList events(const NodeRig& rig)
{
    return rig.log.filter(":event:");
}

// The sent inputs as "+Shift_L" (down) and "-Shift_L" (up), named by what the key types.
QStringList inputs(const platform::SimulatedKeyboard& keyboard)
{
    // Each sent code is turned back into a keysym through the keyboard's current layout, so the
    // names follow the layout each test sets.
    QStringList texts;
    for (const auto& sent : keyboard.sent())
        texts << (sent.input.down ? "+" : "-") + platform::keysym_name(keyboard.layout().keysym(sent.input.code));
    return texts;
}

// Presses and lets go of keys at once, as a macro pad does: all down in order, then all up.
void tap(platform::SimulatedKeyboard& keyboard, std::initializer_list<uint32_t> keysyms)
{
    // The watcher polls, so between two looks it sees only which key went down after which, never
    // the keys held together.
    for (const uint32_t keysym : keysyms)
        keyboard.set_down(keysym, true);
    for (const uint32_t keysym : keysyms)
        keyboard.set_down(keysym, false);
}

test::NodeSpec on_hotkey(const QString& name, const QString& hotkey, const QString& child)
{
    // An on-hotkey node with one test.pass child, whose log line shows that the hotkey fired.
    return {name, "io.ostrand.onhotkey", {{"!hotkey", "string", hotkey}}, {{child, "test.pass"}}};
}

test::NodeSpec trigger(const QString& name, const QString& hotkey, int mode, const QString& seconds = "0.1")
{
    // A trigger node that presses the hotkey for the given seconds. The mode picks when the event
    // goes on: 0 at once, 1 once the keys are down, 2 once they are up again, as wait_modes
    // checks.
    return {name, "io.ostrand.triggerhotkey", {
        {"!hotkey", "string", hotkey},
        {"!seconds", "float", seconds},
        {"mode", "int", QString::number(mode)},
    }};
}

} // namespace

class TestKeyboardNodes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void combinations_data();
    void combinations();
    void every_listed_key_is_on_a_pc_keyboard();
    void combination_test_data();
    void combination_test();
    void hotkey_fires_once_per_press_and_only_with_its_modifiers();
    void every_tap_fires_once();
    void keys_pressed_while_nothing_is_watched_are_past();
    void hotkeys_follow_the_layout_data();
    void hotkeys_follow_the_layout();
    void evdev_hotkeys_follow_the_system_layout();
    void sent_keys_follow_the_layout_data();
    void sent_keys_follow_the_layout();
    void no_hotkey_fires_while_a_hotkey_field_is_edited();
    void unmapped_key_is_never_sent_and_its_events_go_on();
    void wait_modes_data();
    void wait_modes();
    void held_combination_is_skipped();
    void quick_triggers_play_one_after_another();
    void names_and_decoration();
    void without_keyboard_the_pages_say_why();
    void nodes_go_while_jobs_wait_and_the_watcher_polls();
    void threads_end_when_stopped_before_they_ran();

private:
    std::shared_ptr<platform::SimulatedKeyboard> keyboard_;
};

// Runs before every test, and again from inside nodes_go_while_jobs_wait_and_the_watcher_polls
// after it stops the threads.
void TestKeyboardNodes::init()
{
    // A new keyboard for each test, so keys left down and inputs sent by an earlier test never
    // show up in the next one.
    keyboard_ = std::make_shared<platform::SimulatedKeyboard>();
    // The same keyboard fills both of the first two slots, so a trigger's presses also reach the
    // watcher.
    platform::set_keyboard_setup({keyboard_, keyboard_, nullptr, false});
    // A short poll interval lets the 30–100 ms waits in these tests see each press and release.
    nodes::set_poll_interval(5);
    // This gap, with a 0.1 s hold, gives the 148 ms bound in
    // quick_triggers_play_one_after_another.
    nodes::set_send_gap(50);
}

void TestKeyboardNodes::cleanup()
{
    // Stops the threads while this test's keyboard is still installed, before init replaces it.
    nodes::stop_keyboard_threads();
}

void TestKeyboardNodes::combinations_data()
{
    QTest::addColumn<QByteArray>("text");
    // The modifier bits come from the rows below: Alt 1, Ctrl 2, Shift 4, and all four give 15, so
    // Meta is 8, as in 2+1+8+4.
    QTest::addColumn<QString>("key"); // keysym name; empty: no combination
    QTest::addColumn<int>("modifiers");
    QTest::newRow("ctrl k") << QByteArray("Ctrl+K") << "k" << 2;
    QTest::newRow("all modifiers in order") << QByteArray("Ctrl+Alt+Meta+Shift+F5") << "F5" << 15;
    QTest::newRow("f24") << QByteArray("F24") << "F24" << 0;
    QTest::newRow("digit") << QByteArray("Alt+7") << "7" << 1;
    // The key named is the character typed, exclam, not the digit key that types it. The bound key
    // is set by the text, not by a key position.
    QTest::newRow("shifted digit names its character") << QByteArray("Shift+!") << "exclam" << 4;
    QTest::newRow("punctuation") << QByteArray("Ctrl+;") << "semicolon" << 2;
    QTest::newRow("quote") << QByteArray("'") << "apostrophe" << 0;
    QTest::newRow("space") << QByteArray("Space") << "space" << 0;
    QTest::newRow("media play") << QByteArray("Media Play") << "XF86AudioPlay" << 0;
    QTest::newRow("accented letter") << QByteArray("\xc3\xa9") << "eacute" << 0;
    QTest::newRow("umlaut") << QByteArray("Ctrl+\xc3\x9c") << "udiaeresis" << 2;
    // Both "Back" and "NoSuchKey" give no combination, and neither does a modifier list with no
    // key or an empty text.
    QTest::newRow("back is not in the table") << QByteArray("Back") << "" << 0;
    QTest::newRow("modifiers only") << QByteArray("Ctrl+") << "" << 0;
    QTest::newRow("empty") << QByteArray() << "" << 0;
    QTest::newRow("garbage") << QByteArray("Ctrl+NoSuchKey") << "" << 0;
}

void TestKeyboardNodes::combinations()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(int, modifiers);
    const auto combination = nodes::combination_of(nodes::hotkey_sequence(text));
    QCOMPARE(combination.has_value(), !key.isEmpty());
    if (combination) {
        QCOMPARE(platform::keysym_name(combination->key), key);
        QCOMPARE(combination->modifiers, uint32_t(modifiers));
    }
}

// Every key the table maps from a Qt key must be typeable on a US layout, except the ones listed
// below.
void TestKeyboardNodes::every_listed_key_is_on_a_pc_keyboard()
{
    // Keys of old terminals and Japanese keyboards have no place on a US PC layout; xkb gives
    // the keys past F12 the names of launch keys, and the browser's Stop and Refresh keys
    // those of Cancel and Reload.
    QList<int> elsewhere = {Qt::Key_Clear, Qt::Key_Select, Qt::Key_Execute, Qt::Key_Touroku,
                            Qt::Key_Massyo, Qt::Key_Mode_switch, Qt::Key_Launch0, Qt::Key_Launch1,
                            Qt::Key_Stop, Qt::Key_Refresh};
    for (int f = Qt::Key_F13; f <= Qt::Key_F24; ++f)
        elsewhere << f;
    const auto us = platform::KeyboardLayout::from_names("us");
    // The loop walks Qt's key codes from Escape to Play. Codes with no keysym are skipped.
    for (int qt_key = Qt::Key_Escape; qt_key <= Qt::Key_Play; ++qt_key) {
        if (const auto keysym = platform::keysym_of_qt_key(qt_key); keysym && !elsewhere.contains(qt_key))
            QVERIFY2(!us.strokes(*keysym).empty(), qPrintable(QKeySequence(qt_key).toString()));
    }
    // Every printable ASCII character, from space to tilde, must map to a keysym and have strokes
    // on the US layout.
    for (int character = ' '; character < 0x7F; ++character)
        QVERIFY2(!us.strokes(*platform::keysym_of_qt_key(character)).empty(), qPrintable(QChar(character)));
}

void TestKeyboardNodes::combination_test_data()
{
    QTest::addColumn<QByteArray>("hotkey");
    QTest::addColumn<QList<int>>("down");
    QTest::addColumn<bool>("held");
    // A combination is held only when its key is down and the modifiers down are exactly the ones
    // asked for. An extra or a missing one fails.
    QTest::newRow("exact") << QByteArray("Ctrl+K") << QList<int>{ctrl, key_k} << true;
    QTest::newRow("extra shift fails") << QByteArray("Ctrl+K") << QList<int>{ctrl, shift, key_k} << false;
    QTest::newRow("missing modifier fails") << QByteArray("Ctrl+Shift+K") << QList<int>{ctrl, key_k} << false;
    QTest::newRow("key not down") << QByteArray("Ctrl+K") << QList<int>{ctrl} << false;
    QTest::newRow("right meta counts") << QByteArray("Meta+K") << QList<int>{XKB_KEY_Super_R, key_k} << true;
    QTest::newRow("left meta counts") << QByteArray("Meta+K") << QList<int>{XKB_KEY_Super_L, key_k} << true;
    QTest::newRow("meta not asked for") << QByteArray("K") << QList<int>{XKB_KEY_Super_L, key_k} << false;
    QTest::newRow("alt") << QByteArray("Alt+F4") << QList<int>{alt, XKB_KEY_F4} << true;
    // "!" is held as Shift with the 1 key, the stroke that types it. Either side's Shift or Meta
    // counts as that modifier.
    QTest::newRow("right shift counts") << QByteArray("Shift+!") << QList<int>{XKB_KEY_Shift_R, XKB_KEY_1} << true;
}

void TestKeyboardNodes::combination_test()
{
    QFETCH(QByteArray, hotkey);
    QFETCH(QList<int>, down);
    QFETCH(bool, held);
    // The keys go down before the connection opens, so is_held reads a state that is already set.
    for (const int key : down)
        keyboard_->set_down(uint32_t(key), true);
    const auto connection = keyboard_->open();
    QCOMPARE(nodes::is_held(*connection, *nodes::combination_of(nodes::hotkey_sequence(hotkey))), held);
}

void TestKeyboardNodes::hotkey_fires_once_per_press_and_only_with_its_modifiers()
{
    // With Ctrl, Shift and K all down, only the Ctrl+Shift+K node may fire. The Ctrl+K node fails
    // on the extra Shift.
    NodeRig rig({{"R", {on_hotkey("CtrlK", "Ctrl+K", "A"), on_hotkey("CtrlShiftK", "Ctrl+Shift+K", "B")}}});
    keyboard_->set_down(ctrl, true);
    keyboard_->set_down(shift, true);
    keyboard_->set_down(key_k, true);
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }));
    // Held a while: still the one press.
    QTest::qWait(100);
    QCOMPARE(events(rig), QStringList({"B:event:"}));
    // Lifting K for 30 ms, a few polls, lets the watcher see the release, so the next press counts
    // as a new one.
    keyboard_->set_down(key_k, false);
    QTest::qWait(30);
    keyboard_->set_down(key_k, true);
    QVERIFY(rig.wait_for([&] { return events(rig).size() == 2; }));
    // Without Shift it is the other hotkey.
    keyboard_->set_down(key_k, false);
    keyboard_->set_down(shift, false);
    QTest::qWait(30);
    keyboard_->set_down(key_k, true);
    QVERIFY(rig.wait_for([&] { return events(rig).size() == 3; }));
    QTest::qWait(50);
    QCOMPARE(events(rig), QStringList({"B:event:", "B:event:", "A:event:"}));
}

void TestKeyboardNodes::every_tap_fires_once()
{
    NodeRig rig({{"R", {on_hotkey("Hot", "Ctrl+Shift+K", "A"), on_hotkey("Other", "Ctrl+K", "B")}}});
    // Each tap lets go of every key before the watcher looks: only the order tells.
    for (int i = 0; i < 10; ++i)
        tap(*keyboard_, {ctrl, shift, key_k});
    // Ten taps, with all keys down in order and then all up, must give exactly ten firings of the
    // three-key hotkey and none of Ctrl+K.
    QVERIFY(rig.wait_for([&] { return events(rig).size() == 10; }));
    QTest::qWait(50);
    QCOMPARE(events(rig), QStringList(10, "A:event:"));
    // Modifiers pressed after the key do not make a combination.
    tap(*keyboard_, {key_k, ctrl, shift});
    QTest::qWait(50);
    QCOMPARE(events(rig).size(), 10);
}

void TestKeyboardNodes::keys_pressed_while_nothing_is_watched_are_past()
{
    // Atomic, because the callback runs on the watcher's thread while the test reads the count.
    std::atomic<int> presses = 0;
    // Counts only the down half of a press, and is passed to add as a plain function with the
    // counter as its context.
    const auto pressed = [](void* count, bool down) {
        if (down)
            ++*static_cast<std::atomic<int>*>(count);
    };
    nodes::HotkeyWatcher watcher(keyboard_);
    const nodes::Combination ctrl_k{key_k, nodes::modifier::ctrl};
    // Adding and then removing at once leaves the watcher with nothing registered during the first
    // tap.
    watcher.remove(watcher.add(ctrl_k, {}, &presses, pressed));
    tap(*keyboard_, {ctrl, key_k});
    // A tap made while nothing was watched must not fire this later registration. Only the second
    // tap counts, so the count stays at 1.
    const uint64_t id = watcher.add(ctrl_k, {}, &presses, pressed);
    tap(*keyboard_, {ctrl, key_k});
    QVERIFY(NodeRig::wait_for([&] { return presses == 1; }));
    QTest::qWait(50);
    QCOMPARE(presses.load(), 1);
    watcher.remove(id);
}

void TestKeyboardNodes::hotkeys_follow_the_layout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("hotkey");
    QTest::addColumn<QList<uint>>("keys"); // Linux key codes, pressed in order
    QTest::addColumn<bool>("fires");
    // On the German layout Ü sits on the US left-bracket position and ß on the US minus position,
    // and Z and Y swap places.
    QTest::newRow("de umlaut on its key") << "de" << QByteArray("\xc3\x9c") << QList<uint>{KEY_LEFTBRACE} << true;
    QTest::newRow("de umlaut not on sharp s") << "de" << QByteArray("\xc3\x9c") << QList<uint>{KEY_MINUS} << false;
    QTest::newRow("de sharp s") << "de" << QByteArray("Ctrl+\xc3\x9f") << QList<uint>{KEY_LEFTCTRL, KEY_MINUS} << true;
    QTest::newRow("de z on the key labelled z") << "de" << QByteArray("Z") << QList<uint>{KEY_Y} << true;
    QTest::newRow("de z not on the us z position") << "de" << QByteArray("Z") << QList<uint>{KEY_Z} << false;
    QTest::newRow("de shifted slash") << "de" << QByteArray("Shift+/") << QList<uint>{KEY_RIGHTSHIFT, KEY_7} << true;
    QTest::newRow("fr semicolon") << "fr" << QByteArray(";") << QList<uint>{KEY_COMMA} << true;
    QTest::newRow("fr exclam") << "fr" << QByteArray("!") << QList<uint>{KEY_SLASH} << true;
    QTest::newRow("fr colon") << "fr" << QByteArray("Ctrl+:") << QList<uint>{KEY_LEFTCTRL, KEY_DOT} << true;
    // On the French layout the digit row types symbols unshifted, so "1" needs Shift and a bare
    // press of that key must not fire.
    QTest::newRow("fr shifted digit") << "fr" << QByteArray("Shift+1") << QList<uint>{KEY_LEFTSHIFT, KEY_1} << true;
    QTest::newRow("fr digit needs its shift") << "fr" << QByteArray("Shift+1") << QList<uint>{KEY_1} << false;
}

void TestKeyboardNodes::hotkeys_follow_the_layout()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, hotkey);
    QFETCH(QList<uint>, keys);
    QFETCH(bool, fires);
    keyboard_->set_layout(platform::KeyboardLayout::from_names(layout));
    NodeRig rig({{"R", {on_hotkey("Hot", hotkey, "A")}}});
    for (const uint key : keys)
        keyboard_->set_code_down(key + 8, true);
    if (fires)
        QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"A:event:"}); }));
    // A non-firing row gets no wait_for above, so this pause gives the watcher time to poll before
    // the count is checked.
    QTest::qWait(50);
    QCOMPARE(events(rig).size(), fires ? 1 : 0);
}

void TestKeyboardNodes::evdev_hotkeys_follow_the_system_layout()
{
    auto devices = std::make_shared<test::FakeEvdev>();
    // The fake devices report raw key positions, which the German layout decodes. There is no
    // sender slot, only a reader.
    auto evdev = std::make_shared<platform::EvdevKeyboard>(devices, platform::KeyboardLayout::from_names("de"));
    platform::set_keyboard_setup({evdev, nullptr, nullptr, true});
    NodeRig rig({{"R", {on_hotkey("Z", "Ctrl+Z", "A"), on_hotkey("Y", "Ctrl+Y", "B")}}});
    // The page says which layout keys are read with.
    QVERIFY(rig.labels("Z").value(0).contains("German"));
    // The key at the US Y position is z on a German keyboard, so Ctrl+Z, node A, must fire first
    // and Ctrl+Y, node B, second.
    devices->keyboards[0]->press(KEY_LEFTCTRL, true);
    devices->keyboards[0]->press(KEY_Y, true);
    devices->keyboards[0]->press(KEY_Y, false);
    devices->keyboards[0]->press(KEY_Z, true);
    devices->keyboards[0]->press(KEY_Z, false);
    devices->keyboards[0]->press(KEY_LEFTCTRL, false);
    QVERIFY(rig.wait_for([&] { return events(rig).size() == 2; }));
    QCOMPARE(events(rig), QStringList({"A:event:", "B:event:"}));
}

void TestKeyboardNodes::sent_keys_follow_the_layout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("hotkey");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("us letter") << "us" << QByteArray("Z") << QStringList{"+z", "-z"};
    // Each row lists every down in order and then every up. A stroke's own Shift comes before the
    // modifiers the hotkey asks for, as the French row shows.
    QTest::newRow("us exclam gets its shift") << "us" << QByteArray("!") << QStringList{"+Shift_L", "+1", "-Shift_L", "-1"};
    // A keysym the layout has no stroke for sends nothing at all.
    QTest::newRow("us cannot type sharp s") << "us" << QByteArray("\xc3\x9f") << QStringList{};
    QTest::newRow("de letter on its own key") << "de" << QByteArray("Z") << QStringList{"+z", "-z"};
    QTest::newRow("de umlaut") << "de" << QByteArray("\xc3\x9c") << QStringList{"+udiaeresis", "-udiaeresis"};
    // On the German layout @ is AltGr+Q, so ISO_Level3_Shift is pressed with q.
    QTest::newRow("de at gets altgr") << "de" << QByteArray("Ctrl+@")
                                      << QStringList{"+Control_L", "+ISO_Level3_Shift", "+q", "-Control_L", "-ISO_Level3_Shift", "-q"};
    QTest::newRow("fr digit gets its shift") << "fr" << QByteArray("Ctrl+1")
                                             << QStringList{"+Shift_L", "+Control_L", "+ampersand", "-Shift_L", "-Control_L", "-ampersand"};
}

void TestKeyboardNodes::sent_keys_follow_the_layout()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, hotkey);
    QFETCH(QStringList, sent);
    keyboard_->set_layout(platform::KeyboardLayout::from_names(layout));
    // Mode 2 waits for the keys to be up again, so once After has logged the event, all inputs are
    // recorded. The 0.01 s hold keeps each row short.
    NodeRig rig({{"R", {trigger("Press", hotkey, 2, "0.01"), {"After", "test.pass"}}}});
    rig.post("R", "e1");
    // A key the layout cannot type is skipped; the event goes on either way.
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"After:event:e1"}); }));
    QCOMPARE(inputs(*keyboard_), sent);
}

void TestKeyboardNodes::no_hotkey_fires_while_a_hotkey_field_is_edited()
{
    // Two nodes are used, so the test shows that editing one node's field stops every hotkey, here
    // the other node's F3, not just the one being edited.
    NodeRig rig({{"R", {on_hotkey("Edited", "F2", "A"), on_hotkey("Other", "F3", "B")}}});
    QWidget* page = rig.page("Edited");
    page->show();
    QApplication::setActiveWindow(page);
    auto* field = page->findChild<QLineEdit*>();
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Focus in a hotkey field raises a shared count, which the watcher checks before firing.
    QVERIFY(rig.wait_for([] { return nodes::hotkey_edit_count() == 1; }));
    keyboard_->set_down(f3, true);
    QTest::qWait(100);
    QCOMPARE(events(rig), QStringList());
    keyboard_->set_down(f3, false);

    field->clearFocus();
    // Once focus leaves the field, the count drops to 0 and F3 fires again on a new press.
    QVERIFY(rig.wait_for([] { return nodes::hotkey_edit_count() == 0; }));
    QTest::qWait(30);
    keyboard_->set_down(f3, true);
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"B:event:"}); }));
}

void TestKeyboardNodes::unmapped_key_is_never_sent_and_its_events_go_on()
{
    // "Back" maps to no keysym, so there is nothing to press. The trigger still passes the event
    // on, in its waiting mode.
    NodeRig rig({{"R", {trigger("Back", "Ctrl+Back", 2), {"After", "test.pass"}}}});
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"After:event:e1"}); }));
    QTest::qWait(100);
    QCOMPARE(inputs(*keyboard_), QStringList());
}

void TestKeyboardNodes::wait_modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("earliest");
    QTest::addColumn<int>("latest");
    // Hold 0.4 s: generous bounds, for a loaded machine.
    QTest::newRow("none: at once") << 0 << 0 << 300;
    QTest::newRow("start: when the keys are down") << 1 << 0 << 300;
    QTest::newRow("finish: when they are up again") << 2 << 400 << 5000;
}

void TestKeyboardNodes::wait_modes()
{
    QFETCH(int, mode);
    QFETCH(int, earliest);
    QFETCH(int, latest);
    NodeRig rig({{"R", {trigger("Press", "Shift+A", mode, "0.4"), {"After", "test.pass"}}}});
    QElapsedTimer clock;
    clock.start();
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }));
    const qint64 after = clock.elapsed();
    QVERIFY2(after >= earliest && after <= latest, qPrintable(QString::number(after)));
    // In mode 1 the event goes on right after the downs, before any up is sent.
    if (mode == 1)
        QCOMPARE(inputs(*keyboard_), QStringList({"+Shift_L", "+a"}));
    // Every mode still releases the keys after the hold. Only when the event goes on changes.
    QVERIFY(rig.wait_for([&] { return inputs(*keyboard_).size() == 4; }));
    QCOMPARE(inputs(*keyboard_), QStringList({"+Shift_L", "+a", "-Shift_L", "-a"}));
}

void TestKeyboardNodes::held_combination_is_skipped()
{
    NodeRig rig({{"R", {trigger("Press", "Shift+A", 2, "2"), {"After", "test.pass"}}}});
    // The hotkey is already down when the trigger runs. Pressing it would clash with the keys
    // being held, so the job is skipped.
    keyboard_->set_down(shift, true);
    keyboard_->set_down(key_a, true);
    QElapsedTimer clock;
    clock.start();
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }));
    // Well under the 2 s hold, which shows that no press was played even in the waiting mode.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(inputs(*keyboard_), QStringList());
}

void TestKeyboardNodes::quick_triggers_play_one_after_another()
{
    NodeRig rig({{"R", {trigger("Press", "Ctrl+K", 0), {"After", "test.pass"}}}});
    // Three events in a row: their jobs queue and play in turn, and each event passes on at once
    // in mode 0.
    for (const char* id : {"e1", "e2", "e3"})
        rig.post("R", id);
    // Three jobs of four inputs each: Ctrl down, K down, Ctrl up, K up.
    QVERIFY(rig.wait_for([&] { return keyboard_->sent().size() == 12; }));
    QCOMPARE(events(rig), QStringList({"After:event:e1", "After:event:e2", "After:event:e3"}));
    const auto sent = keyboard_->sent();
    const QStringList one = {"+Control_L", "+k", "-Control_L", "-k"};
    QCOMPARE(inputs(*keyboard_), one + one + one);
    // Presses 0.1 s hold + 50 ms gap apart; the bound below only allows for slow waking.
    for (const int job : {1, 2}) {
        // Index 0, 4 and 8 are the first inputs of each job. Example: a 100 ms hold plus a 50 ms
        // gap puts them at least 150 ms apart, and the lower bound of 148 gives 2 ms of timer
        // slack.
        const qint64 apart = sent[size_t(job * 4)].ms - sent[size_t((job - 1) * 4)].ms;
        QVERIFY2(apart >= 148 && apart < 1000, qPrintable(QString::number(apart)));
    }
}

void TestKeyboardNodes::names_and_decoration()
{
    NodeRig rig({{"R", {
        on_hotkey("Hot", "Ctrl+F5", "A"),
        on_hotkey("Unset", "", "B"),
        trigger("Plain", "Ctrl+K", 0, "0.25"),
        trigger("Waits", "Ctrl+K", 2, "0.25"),
        trigger("Empty", "", 1),
    }}});
    // Names are built from the node's settings. "and wait" is added only in mode 2. An empty
    // hotkey gives an empty name on an on-hotkey node and a generic one on a trigger.
    QCOMPARE(rig.node_name("Hot"), "On Ctrl+F5");
    QCOMPARE(rig.node_name("Unset"), "");
    QCOMPARE(rig.node_name("Plain"), "Press Ctrl+K for 0.25 s");
    QCOMPARE(rig.node_name("Waits"), "Press Ctrl+K for 0.25 s and wait");
    QCOMPARE(rig.node_name("Empty"), "Press hotkey");
    // The trigger in mode 2 and the trigger with an empty hotkey share a value, and the mode 0
    // trigger has a different one.
    QCOMPARE(rig.manager("Hot").instance()->decoration(), 41u);
    QCOMPARE(rig.manager("Plain").instance()->decoration(), 35u);
    QCOMPARE(rig.manager("Waits").instance()->decoration(), 38u);
    QCOMPARE(rig.manager("Empty").instance()->decoration(), 38u);
}

void TestKeyboardNodes::without_keyboard_the_pages_say_why()
{
    // An empty setup leaves no reader, sender or portal. Each page then starts with text saying
    // why its kind cannot work.
    platform::set_keyboard_setup({});
    NodeRig rig({{"R", {on_hotkey("Hot", "Ctrl+K", "A"), trigger("Press", "Ctrl+K", 2), {"After", "test.pass"}}}});
    QVERIFY(rig.labels("Hot").value(0).startsWith("Global hotkeys cannot work here"));
    QVERIFY(rig.labels("Press").value(0).startsWith("Keys cannot be sent here"));
    // The events still go on.
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"After:event:e1"}); }));
    // No keyboard but the last flag set: the on-hotkey page names Wayland instead.
    platform::set_keyboard_setup({nullptr, nullptr, nullptr, true});
    NodeRig wayland({{"R", {on_hotkey("Hot", "Ctrl+K", "A")}}});
    QVERIFY(wayland.labels("Hot").value(0).contains("Wayland"));
}

void TestKeyboardNodes::nodes_go_while_jobs_wait_and_the_watcher_polls()
{
    // For each mode, tears a rig down while jobs are still queued or playing and the watcher is
    // polling. Reaching the next round shows that teardown and stop_keyboard_threads returned.
    for (int mode : {0, 1, 2}) {
        auto rig = std::make_unique<NodeRig>(QList<test::RackSpec>{{"R", {
            on_hotkey("Hot", "Ctrl+K", "A"),
            trigger("Press", "Ctrl+K", mode, "0.05"),
            {"After", "test.pass"},
        }}});
        for (const char* id : {"e1", "e2", "e3", "e4", "e5"})
            rig->post("R", id);
        // Some jobs play (their presses fire the hotkey), some still wait.
        QVERIFY(rig->wait_for([&] { return keyboard_->sent().size() >= size_t(2 + 4 * mode); }));
        rig.reset();
        nodes::stop_keyboard_threads();
        // The threads are stopped, so a fresh keyboard can be installed for the next mode's rig.
        init();
    }
}

void TestKeyboardNodes::threads_end_when_stopped_before_they_ran()
{
    // A skipped job and a removed registration leave nothing to do: the threads go straight
    // to sleep, and must still see a stop that came before they first ran.
    keyboard_->set_down(ctrl, true);
    keyboard_->set_down(key_k, true);
    for (int i = 0; i < 50; ++i) {
        // The KeySender is a temporary, destroyed at the end of this statement, right after its
        // first queue call.
        nodes::KeySender(keyboard_).queue({key_k, nodes::modifier::ctrl}, 10);
        nodes::HotkeyWatcher watcher(keyboard_);
        // Fifty rounds of making and destroying a sender and a watcher at once give a stop many
        // chances to come before a thread's first run.
        watcher.remove(watcher.add({key_k, nodes::modifier::ctrl}, {}, nullptr, [](void*, bool) {}));
    }
}

QTEST_MAIN(TestKeyboardNodes)
#include "tst_keyboard_nodes.moc"
