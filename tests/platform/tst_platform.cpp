// The platform layer: which keyboard a session gets, the US character keys, and the evdev
// keyboard's logic over a fake device layer.
#include "fake_evdev.h"

#include "platform/keyboard_setup.h"
#include "platform/keyboard_x11.h"

#include <QTest>

#include <linux/input-event-codes.h>

using namespace luma;
using platform::KeyInput;
using platform::SendWay;
using platform::WatchWay;

Q_DECLARE_METATYPE(platform::WatchWay)
Q_DECLARE_METATYPE(platform::SendWay)

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void ways_data();
    void ways();
    void character_keys_data();
    void character_keys();
    void evdev_state_comes_from_every_keyboard();
    void evdev_sends_through_one_virtual_keyboard();
    void evdev_without_uinput_sends_nothing();
    void x11_and_evdev_tables_agree();
};

void TestPlatform::ways_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<bool>("input");
    QTest::addColumn<bool>("uinput");
    QTest::addColumn<bool>("portal");
    QTest::addColumn<WatchWay>("watch");
    QTest::addColumn<SendWay>("send");
    QTest::newRow("x11 session") << false << true << true << true << false << WatchWay::x11 << SendWay::x11;
    QTest::newRow("wayland never uses its x server") << true << true << false << false << true << WatchWay::portal << SendWay::none;
    QTest::newRow("wayland with the input group") << true << false << true << true << true << WatchWay::evdev << SendWay::uinput;
    QTest::newRow("wayland, uinput only") << true << false << false << true << true << WatchWay::portal << SendWay::uinput;
    QTest::newRow("wayland without portal") << true << false << false << false << false << WatchWay::none << SendWay::none;
    QTest::newRow("console with devices") << false << false << true << true << false << WatchWay::evdev << SendWay::uinput;
    QTest::newRow("nothing") << false << false << false << false << false << WatchWay::none << SendWay::none;
}

void TestPlatform::ways()
{
    QFETCH(bool, wayland);
    QFETCH(bool, x11);
    QFETCH(bool, input);
    QFETCH(bool, uinput);
    QFETCH(bool, portal);
    QFETCH(WatchWay, watch);
    QFETCH(SendWay, send);
    const platform::KeyboardWays ways = platform::choose_ways({wayland, x11, input, uinput, portal});
    QCOMPARE(ways.watch, watch);
    QCOMPARE(ways.send, send);
}

void TestPlatform::character_keys_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<int>("key"); // -1: none
    QTest::newRow("upper letter") << uint('Q') << int('Q');
    QTest::newRow("lower letter") << uint('q') << int('Q');
    QTest::newRow("digit") << uint('0') << int('0');
    QTest::newRow("shifted digit") << uint(')') << int('0');
    QTest::newRow("at sign") << uint('@') << int('2');
    QTest::newRow("semicolon") << uint(';') << 186;
    QTest::newRow("colon") << uint(':') << 186;
    QTest::newRow("tilde") << uint('~') << 192;
    QTest::newRow("backslash") << uint('\\') << 220;
    QTest::newRow("double quote") << uint('"') << 222;
    QTest::newRow("space") << uint(' ') << 32;
    QTest::newRow("not on a us keyboard") << uint(0xE4) << -1;
    QTest::newRow("control character") << uint(0x07) << -1;
}

void TestPlatform::character_keys()
{
    QFETCH(uint, character);
    QFETCH(int, key);
    const auto found = platform::key_for_character(char32_t(character));
    QCOMPARE(found ? int(*found) : -1, key);
}

void TestPlatform::evdev_state_comes_from_every_keyboard()
{
    auto layer = std::make_shared<test::FakeEvdev>();
    layer->keyboards = {{}, {}};
    platform::EvdevKeyboard evdev(layer);
    const auto keyboard = evdev.open();
    layer->keyboards[1].codes = {KEY_RIGHTSHIFT, KEY_K};
    QVERIFY(keyboard->is_down(16));
    QVERIFY(keyboard->is_down('K'));
    QVERIFY(!keyboard->is_down(17));
    layer->keyboards[0].codes = {KEY_RIGHTMETA, KEY_SEMICOLON, KEY_F13};
    QVERIFY(keyboard->is_down(92));
    QVERIFY(!keyboard->is_down(91));
    QVERIFY(keyboard->is_down(186));
    QVERIFY(keyboard->is_down(124));
    // A key with no code is never down; polling made no virtual keyboard.
    QVERIFY(!keyboard->is_down(233));
    QCOMPARE(layer->created, 0);
    QCOMPARE(layer->scans, 1);
}

void TestPlatform::evdev_sends_through_one_virtual_keyboard()
{
    auto layer = std::make_shared<test::FakeEvdev>();
    platform::EvdevKeyboard evdev(layer);
    const auto sender = evdev.open();
    const KeyInput press[] = {{16, true}, {91, true}, {'A', true}, {233, true}};
    const KeyInput release[] = {{16, false}, {91, false}, {'A', false}, {233, false}};
    sender->send(press);
    sender->send(release);
    QCOMPARE(layer->created, 1);
    QVERIFY(layer->created_codes > 100);
    // The unknown key is left out; each batch is one report.
    QCOMPARE(layer->written, QStringList({"+42 +125 +30", "-42 -125 -30"}));
}

void TestPlatform::evdev_without_uinput_sends_nothing()
{
    auto layer = std::make_shared<test::FakeEvdev>();
    layer->uinput_allowed = false;
    platform::EvdevKeyboard evdev(layer);
    const auto sender = evdev.open();
    const KeyInput press[] = {{'A', true}};
    sender->send(press);
    sender->send(press);
    // Refused once, not asked again on every press.
    QCOMPARE(layer->created, 1);
    QCOMPARE(layer->written, QStringList());
}

void TestPlatform::x11_and_evdev_tables_agree()
{
    // Every key one table knows, the other knows too, but for the keys a PC keyboard does
    // not have.
    const QList<uint32_t> x11_only = {31, 43, 147, 148};
    for (uint32_t key = 1; key < 256; ++key) {
        const bool x11 = platform::keysyms_of(key)[0] != 0;
        const bool evdev = platform::key_codes_of(key)[0] != 0;
        if (x11_only.contains(key))
            QVERIFY2(x11 && !evdev, qPrintable(QString::number(key)));
        else
            QVERIFY2(x11 == evdev, qPrintable(QString::number(key)));
    }
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
