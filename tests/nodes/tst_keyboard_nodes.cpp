// The keyboard kinds and their threads over a simulated keyboard: combinations, firing,
// the edit pause, sending, the wait modes and the queue.
#include "node_rig.h"

#include "engine/node_instance.h"
#include "engine/node_manager.h"
#include "nodes/hotkey_watcher.h"
#include "nodes/key_sender.h"
#include "nodes/key_table.h"
#include "nodes/keyboard_service.h"
#include "platform/keyboard_setup.h"
#include "platform/keyboard_simulated.h"
#include "platform/keyboard_x11.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace luma;
using platform::KeyInput;
using test::NodeRig;

namespace {

constexpr uint32_t shift = 16, ctrl = 17, alt = 18, key_a = 'A', key_k = 'K';

QStringList events(const NodeRig& rig)
{
    return rig.log.filter(":event:");
}

// The sent inputs as "+16" (down) and "-16" (up).
QStringList inputs(const platform::SimulatedKeyboard& keyboard)
{
    QStringList texts;
    for (const auto& sent : keyboard.sent())
        texts << (sent.input.down ? "+" : "-") + QString::number(sent.input.key);
    return texts;
}

test::NodeSpec on_hotkey(const QString& name, const QString& hotkey, const QString& child)
{
    return {name, "io.ostrand.onhotkey", {{"!hotkey", "string", hotkey}}, {{child, "test.pass"}}};
}

test::NodeSpec trigger(const QString& name, const QString& hotkey, int mode, const QString& seconds = "0.1")
{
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
    void every_named_key_has_a_keysym();
    void combination_test_data();
    void combination_test();
    void hotkey_fires_once_per_press_and_only_with_its_modifiers();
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

void TestKeyboardNodes::init()
{
    keyboard_ = std::make_shared<platform::SimulatedKeyboard>();
    platform::set_keyboard_setup({keyboard_, keyboard_, nullptr, false});
    nodes::set_poll_interval(5);
    nodes::set_send_gap(50);
}

void TestKeyboardNodes::cleanup()
{
    nodes::stop_keyboard_threads();
}

void TestKeyboardNodes::combinations_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("key"); // -1: no combination
    QTest::addColumn<int>("modifiers");
    QTest::newRow("ctrl k") << QByteArray("Ctrl+K") << int(key_k) << 2;
    QTest::newRow("all modifiers in order") << QByteArray("Ctrl+Alt+Meta+Shift+F5") << 116 << 15;
    QTest::newRow("f24") << QByteArray("F24") << 135 << 0;
    QTest::newRow("digit") << QByteArray("Alt+7") << int('7') << 1;
    QTest::newRow("shifted digit is its key") << QByteArray("Shift+!") << int('1') << 4;
    QTest::newRow("us punctuation") << QByteArray("Ctrl+;") << 186 << 2;
    QTest::newRow("quote") << QByteArray("'") << 222 << 0;
    QTest::newRow("space") << QByteArray("Space") << 32 << 0;
    QTest::newRow("media play") << QByteArray("Media Play") << 179 << 0;
    QTest::newRow("other character takes its low byte") << QByteArray("\xc3\xa9") << 0xC9 << 0;
    QTest::newRow("back is not in the table") << QByteArray("Back") << -1 << 0;
    QTest::newRow("modifiers only") << QByteArray("Ctrl+") << -1 << 0;
    QTest::newRow("empty") << QByteArray() << -1 << 0;
    QTest::newRow("garbage") << QByteArray("Ctrl+NoSuchKey") << -1 << 0;
}

void TestKeyboardNodes::combinations()
{
    QFETCH(QByteArray, text);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    const auto combination = nodes::combination_of(nodes::hotkey_sequence(text));
    QCOMPARE(combination.has_value(), key >= 0);
    if (combination)
        QCOMPARE(*combination, (nodes::Combination{uint32_t(key), uint32_t(modifiers)}));
}

void TestKeyboardNodes::every_named_key_has_a_keysym()
{
    for (int qt_key = Qt::Key_Escape; qt_key <= Qt::Key_Play; ++qt_key) {
        if (const auto key = nodes::virtual_key(qt_key))
            QVERIFY2(platform::keysyms_of(*key)[0] != 0, qPrintable(QKeySequence(qt_key).toString()));
    }
    for (int character = ' '; character < 0x7F; ++character)
        QVERIFY2(platform::keysyms_of(*nodes::virtual_key(character))[0] != 0, qPrintable(QChar(character)));
}

void TestKeyboardNodes::combination_test_data()
{
    QTest::addColumn<QByteArray>("hotkey");
    QTest::addColumn<QList<int>>("down");
    QTest::addColumn<bool>("held");
    QTest::newRow("exact") << QByteArray("Ctrl+K") << QList<int>{ctrl, key_k} << true;
    QTest::newRow("extra shift fails") << QByteArray("Ctrl+K") << QList<int>{ctrl, shift, key_k} << false;
    QTest::newRow("missing modifier fails") << QByteArray("Ctrl+Shift+K") << QList<int>{ctrl, key_k} << false;
    QTest::newRow("key not down") << QByteArray("Ctrl+K") << QList<int>{ctrl} << false;
    QTest::newRow("right meta counts") << QByteArray("Meta+K") << QList<int>{92, key_k} << true;
    QTest::newRow("left meta counts") << QByteArray("Meta+K") << QList<int>{91, key_k} << true;
    QTest::newRow("meta not asked for") << QByteArray("K") << QList<int>{91, key_k} << false;
    QTest::newRow("alt") << QByteArray("Alt+F4") << QList<int>{alt, 115} << true;
}

void TestKeyboardNodes::combination_test()
{
    QFETCH(QByteArray, hotkey);
    QFETCH(QList<int>, down);
    QFETCH(bool, held);
    for (const int key : down)
        keyboard_->set_down(uint32_t(key), true);
    const auto connection = keyboard_->open();
    QCOMPARE(nodes::is_held(*connection, *nodes::combination_of(nodes::hotkey_sequence(hotkey))), held);
}

void TestKeyboardNodes::hotkey_fires_once_per_press_and_only_with_its_modifiers()
{
    NodeRig rig({{"R", {on_hotkey("CtrlK", "Ctrl+K", "A"), on_hotkey("CtrlShiftK", "Ctrl+Shift+K", "B")}}});
    keyboard_->set_down(ctrl, true);
    keyboard_->set_down(shift, true);
    keyboard_->set_down(key_k, true);
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }));
    // Held a while: still the one press.
    QTest::qWait(100);
    QCOMPARE(events(rig), QStringList({"B:event:"}));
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

void TestKeyboardNodes::no_hotkey_fires_while_a_hotkey_field_is_edited()
{
    NodeRig rig({{"R", {on_hotkey("Edited", "F2", "A"), on_hotkey("Other", "F3", "B")}}});
    QWidget* page = rig.page("Edited");
    page->show();
    QApplication::setActiveWindow(page);
    auto* field = page->findChild<QLineEdit*>();
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QVERIFY(rig.wait_for([] { return nodes::hotkey_edit_count() == 1; }));
    keyboard_->set_down(114, true); // F3
    QTest::qWait(100);
    QCOMPARE(events(rig), QStringList());
    keyboard_->set_down(114, false);

    field->clearFocus();
    QVERIFY(rig.wait_for([] { return nodes::hotkey_edit_count() == 0; }));
    QTest::qWait(30);
    keyboard_->set_down(114, true);
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"B:event:"}); }));
}

void TestKeyboardNodes::unmapped_key_is_never_sent_and_its_events_go_on()
{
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
    if (mode == 1)
        QCOMPARE(inputs(*keyboard_), QStringList({"+16", "+65"}));
    QVERIFY(rig.wait_for([&] { return inputs(*keyboard_).size() == 4; }));
    QCOMPARE(inputs(*keyboard_), QStringList({"+16", "+65", "-16", "-65"}));
}

void TestKeyboardNodes::held_combination_is_skipped()
{
    NodeRig rig({{"R", {trigger("Press", "Shift+A", 2, "2"), {"After", "test.pass"}}}});
    keyboard_->set_down(shift, true);
    keyboard_->set_down(key_a, true);
    QElapsedTimer clock;
    clock.start();
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }));
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(inputs(*keyboard_), QStringList());
}

void TestKeyboardNodes::quick_triggers_play_one_after_another()
{
    NodeRig rig({{"R", {trigger("Press", "Ctrl+K", 0), {"After", "test.pass"}}}});
    for (const char* id : {"e1", "e2", "e3"})
        rig.post("R", id);
    QVERIFY(rig.wait_for([&] { return keyboard_->sent().size() == 12; }));
    QCOMPARE(events(rig), QStringList({"After:event:e1", "After:event:e2", "After:event:e3"}));
    const auto sent = keyboard_->sent();
    QStringList order;
    for (const auto& s : sent)
        order << (s.input.down ? "+" : "-") + QString::number(s.input.key);
    QCOMPARE(order, QStringList({"+17", "+75", "-17", "-75"}) + QStringList({"+17", "+75", "-17", "-75"})
                        + QStringList({"+17", "+75", "-17", "-75"}));
    // Presses 0.1 s hold + 50 ms gap apart; the bound below only allows for slow waking.
    for (const int job : {1, 2}) {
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
    QCOMPARE(rig.node_name("Hot"), "On Ctrl+F5");
    QCOMPARE(rig.node_name("Unset"), "");
    QCOMPARE(rig.node_name("Plain"), "Press Ctrl+K for 0.25 s");
    QCOMPARE(rig.node_name("Waits"), "Press Ctrl+K for 0.25 s and wait");
    QCOMPARE(rig.node_name("Empty"), "Press hotkey");
    QCOMPARE(rig.manager("Hot").instance()->decoration(), 41u);
    QCOMPARE(rig.manager("Plain").instance()->decoration(), 35u);
    QCOMPARE(rig.manager("Waits").instance()->decoration(), 38u);
    QCOMPARE(rig.manager("Empty").instance()->decoration(), 38u);
}

void TestKeyboardNodes::without_keyboard_the_pages_say_why()
{
    platform::set_keyboard_setup({});
    NodeRig rig({{"R", {on_hotkey("Hot", "Ctrl+K", "A"), trigger("Press", "Ctrl+K", 2), {"After", "test.pass"}}}});
    QVERIFY(rig.labels("Hot").value(0).startsWith("Global hotkeys cannot work here"));
    QVERIFY(rig.labels("Press").value(0).startsWith("Keys cannot be sent here"));
    // The events still go on.
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"After:event:e1"}); }));
    platform::set_keyboard_setup({nullptr, nullptr, nullptr, true});
    NodeRig wayland({{"R", {on_hotkey("Hot", "Ctrl+K", "A")}}});
    QVERIFY(wayland.labels("Hot").value(0).contains("Wayland"));
}

void TestKeyboardNodes::nodes_go_while_jobs_wait_and_the_watcher_polls()
{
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
        nodes::KeySender(keyboard_).queue({key_k, nodes::modifier::ctrl}, 10);
        nodes::HotkeyWatcher watcher(keyboard_);
        watcher.remove(watcher.add({key_k, nodes::modifier::ctrl}, nullptr, [](void*, bool) {}));
    }
}

QTEST_MAIN(TestKeyboardNodes)
#include "tst_keyboard_nodes.moc"
