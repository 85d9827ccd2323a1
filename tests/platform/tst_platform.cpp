// The platform layer: which keyboard a session gets, what the layouts type, the system's
// layout settings, and the evdev keyboard's logic over a fake device layer.
#include "fake_evdev.h"

#include "platform/keyboard_setup.h"

#include <QTest>

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

using namespace luma;
using platform::KeyInput;
using platform::KeyStroke;
using platform::SendWay;
using platform::WatchWay;
namespace modifier = platform::modifier;

// Lets the two enums serve as QTest column types and in QFETCH.
Q_DECLARE_METATYPE(platform::WatchWay)
Q_DECLARE_METATYPE(platform::SendWay)

namespace {

// xkb numbers keys as the kernel does, 8 higher.
constexpr uint32_t xkb(uint16_t linux_code)
{
    // For example KEY_A, 30, becomes 38.
    return linux_code + 8u;
}

QStringList texts(const std::vector<KeyInput>& inputs)
{
    // Uses the same "+code"/"-code" form as the fake's written reports, so a failed comparison
    // prints readable lists.
    QStringList found;
    for (const KeyInput& input : inputs)
        found << (input.down ? "+" : "-") + QString::number(input.code);
    return found;
}

// Waits for changes on a connection until count came (or a generous limit passed).
std::vector<KeyInput> changes(platform::Keyboard& keyboard, size_t count)
{
    std::vector<KeyInput> found;
    // At most 50 calls of changes(100); a round may deliver more than asked, so the result can
    // exceed count, and after the last round it can fall short.
    for (int round = 0; round < 50 && found.size() < count; ++round) {
        const std::vector<KeyInput> more = keyboard.changes(100);
        found.insert(found.end(), more.begin(), more.end());
    }
    return found;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void ways_data();
    void ways();
    void qt_keys_data();
    void qt_keys();
    void strokes_data();
    void strokes();
    void modifiers_follow_the_layout_data();
    void modifiers_follow_the_layout();
    void groups_and_names();
    void layout_file_data();
    void layout_file();
    void evdev_changes_come_from_every_keyboard_in_order();
    void evdev_reads_keys_through_its_layout();
    void evdev_sends_through_one_virtual_keyboard();
    void evdev_without_uinput_sends_nothing();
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
    // x11 is preferred for both ways whenever the session is not Wayland and an X server is there.
    QTest::newRow("x11 session") << false << true << true << true << false << WatchWay::x11 << SendWay::x11;
    // Wayland with an X server still goes through the portal; with neither input nor uinput access
    // nothing can be sent.
    QTest::newRow("wayland never uses its x server") << true << true << false << false << true << WatchWay::portal << SendWay::none;
    QTest::newRow("wayland with the input group") << true << false << true << true << true << WatchWay::evdev << SendWay::uinput;
    // Without the input group, watching falls back to the portal while sending still uses uinput.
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
    // The five flags are passed in the same order as the columns above.
    const platform::KeyboardWays ways = platform::choose_ways({wayland, x11, input, uinput, portal});
    QCOMPARE(ways.watch, watch);
    QCOMPARE(ways.send, send);
}

void TestPlatform::qt_keys_data()
{
    QTest::addColumn<int>("qt_key");
    QTest::addColumn<QString>("keysym"); // empty: none
    QTest::newRow("upper letter is the key's lower keysym") << int(Qt::Key_Q) << "q";
    QTest::newRow("digit") << int(Qt::Key_0) << "0";
    QTest::newRow("shifted digit") << int(Qt::Key_ParenRight) << "parenright";
    QTest::newRow("umlaut") << int(Qt::Key_Udiaeresis) << "udiaeresis";
    QTest::newRow("sharp s") << int(Qt::Key_ssharp) << "ssharp";
    QTest::newRow("beyond latin-1") << 0x20AC << "EuroSign";
    QTest::newRow("space") << int(Qt::Key_Space) << "space";
    QTest::newRow("f24") << int(Qt::Key_F24) << "F24";
    QTest::newRow("page down") << int(Qt::Key_PageDown) << "Next";
    QTest::newRow("media play") << int(Qt::Key_MediaPlay) << "XF86AudioPlay";
    QTest::newRow("back is not listed") << int(Qt::Key_Back) << "";
    QTest::newRow("control character") << 0x07 << "";
    QTest::newRow("modifier") << int(Qt::Key_Shift) << "";
}

void TestPlatform::qt_keys()
{
    QFETCH(int, qt_key);
    QFETCH(QString, keysym);
    const auto found = platform::keysym_of_qt_key(qt_key);
    // A missing keysym maps to an empty name, so the rows with "" check that no keysym is found.
    QCOMPARE(found ? platform::keysym_name(*found) : QString(), keysym);
}

void TestPlatform::strokes_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<uint>("keysym");
    QTest::addColumn<QList<uint>>("codes"); // Linux key codes; empty: the layout cannot type it
    QTest::addColumn<uint>("modifiers");
    // Each listed code is expected as one stroke with the row's modifiers.
    QTest::newRow("us a") << "us" << uint(XKB_KEY_a) << QList<uint>{KEY_A} << 0u;
    QTest::newRow("us exclam needs shift") << "us" << uint(XKB_KEY_exclam) << QList<uint>{KEY_1} << modifier::shift;
    QTest::newRow("us cannot type an umlaut") << "us" << uint(XKB_KEY_udiaeresis) << QList<uint>{} << 0u;
    QTest::newRow("de z is on the y key") << "de" << uint(XKB_KEY_z) << QList<uint>{KEY_Y} << 0u;
    QTest::newRow("de umlaut u") << "de" << uint(XKB_KEY_udiaeresis) << QList<uint>{KEY_LEFTBRACE} << 0u;
    QTest::newRow("de umlaut o") << "de" << uint(XKB_KEY_odiaeresis) << QList<uint>{KEY_SEMICOLON} << 0u;
    QTest::newRow("de sharp s") << "de" << uint(XKB_KEY_ssharp) << QList<uint>{KEY_MINUS} << 0u;
    QTest::newRow("de slash is shift 7") << "de" << uint(XKB_KEY_slash) << QList<uint>{KEY_7} << modifier::shift;
    QTest::newRow("de at needs altgr") << "de" << uint(XKB_KEY_at) << QList<uint>{KEY_Q} << modifier::level3;
    QTest::newRow("fr a is on the q key") << "fr" << uint(XKB_KEY_a) << QList<uint>{KEY_Q} << 0u;
    QTest::newRow("fr digits need shift") << "fr" << uint(XKB_KEY_1) << QList<uint>{KEY_1} << modifier::shift;
    // On fr the ampersand is typed plainly on KEY_1, so strokes must prefer that over a level with
    // modifiers.
    QTest::newRow("fr ampersand plain, not its altgr twin") << "fr" << uint(XKB_KEY_ampersand) << QList<uint>{KEY_1} << 0u;
    QTest::newRow("fr comma") << "fr" << uint(XKB_KEY_comma) << QList<uint>{KEY_M} << 0u;
    QTest::newRow("fr semicolon") << "fr" << uint(XKB_KEY_semicolon) << QList<uint>{KEY_COMMA} << 0u;
    QTest::newRow("fr colon") << "fr" << uint(XKB_KEY_colon) << QList<uint>{KEY_DOT} << 0u;
    QTest::newRow("fr exclam") << "fr" << uint(XKB_KEY_exclam) << QList<uint>{KEY_SLASH} << 0u;
}

void TestPlatform::strokes()
{
    QFETCH(QString, layout);
    QFETCH(uint, keysym);
    QFETCH(QList<uint>, codes);
    QFETCH(uint, modifiers);
    const auto keymap = platform::KeyboardLayout::from_names(layout);
    QVERIFY(keymap.is_valid());
    std::vector<KeyStroke> expected;
    // Codes are given in Linux numbering and moved to xkb numbering to match what strokes returns.
    for (const uint code : codes)
        expected.push_back({xkb(uint16_t(code)), modifiers});
    // Order and modifiers must match exactly; an empty list means the layout cannot type the
    // keysym.
    QCOMPARE(keymap.strokes(keysym), expected);
    // Each stroke's key must also type the keysym on its own.
    for (const uint code : codes)
        QVERIFY(keymap.types(xkb(uint16_t(code)), keysym));
}

void TestPlatform::modifiers_follow_the_layout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<uint>("code");
    QTest::addColumn<uint>("modifier");
    QTest::newRow("left shift") << "us" << uint(KEY_LEFTSHIFT) << modifier::shift;
    QTest::newRow("right ctrl") << "us" << uint(KEY_RIGHTCTRL) << modifier::ctrl;
    QTest::newRow("us right alt is alt") << "us" << uint(KEY_RIGHTALT) << modifier::alt;
    QTest::newRow("de right alt is altgr, not alt") << "de" << uint(KEY_RIGHTALT) << 0u;
    QTest::newRow("right meta") << "de" << uint(KEY_RIGHTMETA) << modifier::meta;
    QTest::newRow("a letter") << "us" << uint(KEY_K) << 0u;
}

void TestPlatform::modifiers_follow_the_layout()
{
    QFETCH(QString, layout);
    QFETCH(uint, code);
    QFETCH(uint, modifier);
    const auto keymap = platform::KeyboardLayout::from_names(layout);
    // modifier_of gives 0 for a key that is no modifier on this layout, as right alt on de.
    QCOMPARE(keymap.modifier_of(xkb(uint16_t(code))), modifier);
    // Nonzero modifiers must round-trip: the key code_of_modifier names maps back to the same
    // modifier.
    if (modifier)
        QCOMPARE(keymap.modifier_of(keymap.code_of_modifier(modifier)), modifier);
}

void TestPlatform::groups_and_names()
{
    // Group 0 of "us,de" is the US layout, which names the whole keymap.
    const auto keymap = platform::KeyboardLayout::from_names("us,de");
    QCOMPARE(keymap.name(), "English (US)");
    QVERIFY(keymap.types(xkb(KEY_Z), XKB_KEY_z));
    // in_group(1) yields the second group as its own layout, where z is on the Y key.
    const auto german = keymap.in_group(1);
    QCOMPARE(german.name(), "German");
    QVERIFY(german.types(xkb(KEY_Y), XKB_KEY_z));
    QVERIFY(!german.types(xkb(KEY_Z), XKB_KEY_z));
    // An unknown name gives an invalid layout, and a default-constructed one types nothing.
    QVERIFY(!platform::KeyboardLayout::from_names("no-such-layout").is_valid());
    QVERIFY(platform::KeyboardLayout().strokes(XKB_KEY_a).empty());
}

void TestPlatform::layout_file_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("names");
    // The expected list is in the order layout, variant, model, options; other settings such as
    // BACKSPACE are ignored.
    QTest::newRow("debian's own") << QByteArray("# KEYBOARD CONFIGURATION FILE\n\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\n"
                                                "XKBVARIANT=\"nodeadkeys\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n")
                                  << QStringList{"de", "nodeadkeys", "pc105", ""};
    QTest::newRow("unquoted and single quotes") << QByteArray("XKBLAYOUT=fr\nXKBOPTIONS='compose:ralt'\n")
                                                << QStringList{"fr", "", "", "compose:ralt"};
    QTest::newRow("commented out") << QByteArray("#XKBLAYOUT=\"de\"\n") << QStringList{"", "", "", ""};
    // Bytes that are not a valid setting, and a name with no "=", leave every field empty.
    QTest::newRow("garbage") << QByteArray("\x01\xff=\"\nXKBLAYOUT") << QStringList{"", "", "", ""};
}

void TestPlatform::layout_file()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, names);
    const platform::LayoutNames found = platform::layout_names_of_file(text);
    // Comparing as one list reports all four fields in a single failure message.
    QCOMPARE(QStringList({found.layout, found.variant, found.model, found.options}), names);
}

void TestPlatform::evdev_changes_come_from_every_keyboard_in_order()
{
    // Two keyboards; ctrl is held on the first before any device is opened.
    auto layer = std::make_shared<test::FakeEvdev>(2);
    layer->keyboards[0]->press(KEY_LEFTCTRL, true);
    platform::EvdevKeyboard evdev(layer, platform::KeyboardLayout::from_names("us"));
    // Opening scans the devices; the counter at the end checks that later polls did not scan
    // again.
    const auto keyboard = evdev.open();
    // The keys held at the start are the state, not changes.
    QCOMPARE(keyboard->held(), std::vector<uint32_t>{xkb(KEY_LEFTCTRL)});
    QCOMPARE(keyboard->changes(0), std::vector<KeyInput>());
    // A tap of a few microseconds is both of its changes, in order.
    layer->keyboards[1]->press(KEY_RIGHTSHIFT, true);
    layer->keyboards[1]->press(KEY_K, true);
    layer->keyboards[1]->press(KEY_K, false);
    QCOMPARE(texts(changes(*keyboard, 3)),
             QStringList({"+" + QString::number(xkb(KEY_RIGHTSHIFT)), "+" + QString::number(xkb(KEY_K)),
                          "-" + QString::number(xkb(KEY_K))}));
    // A key held on two keyboards is down once.
    layer->keyboards[1]->press(KEY_LEFTCTRL, true);
    // Waits with a timeout of 100 and must still find nothing.
    QCOMPARE(keyboard->changes(100), std::vector<KeyInput>());
    // Polling made no virtual keyboard, and the devices were opened once.
    QCOMPARE(layer->created, 0);
    QCOMPARE(layer->scans, 1);
}

void TestPlatform::evdev_reads_keys_through_its_layout()
{
    auto layer = std::make_shared<test::FakeEvdev>();
    platform::EvdevKeyboard evdev(layer, platform::KeyboardLayout::from_names("de"));
    QCOMPARE(evdev.assumed_layout(), "German");
    const auto keyboard = evdev.open();
    // Takes the starting state first, so the press below is reported as a change.
    keyboard->held();
    layer->keyboards[0]->press(KEY_Y, true);
    const std::vector<KeyInput> found = changes(*keyboard, 1);
    QCOMPARE(found.size(), size_t(1));
    // The code passes through in xkb numbering, and the German layout reads the Y key as z.
    QVERIFY(keyboard->layout().types(found[0].code, XKB_KEY_z));
}

void TestPlatform::evdev_sends_through_one_virtual_keyboard()
{
    auto layer = std::make_shared<test::FakeEvdev>();
    platform::EvdevKeyboard evdev(layer, platform::KeyboardLayout::from_names("us"));
    const auto sender = evdev.open();
    // Shift, meta and A map to Linux codes 42, 125 and 30; 3 is below the xkb offset of 8.
    const KeyInput press[] = {{xkb(KEY_LEFTSHIFT), true}, {xkb(KEY_LEFTMETA), true}, {xkb(KEY_A), true}, {3, true}};
    const KeyInput release[] = {{xkb(KEY_LEFTSHIFT), false}, {xkb(KEY_LEFTMETA), false}, {xkb(KEY_A), false}, {3, false}};
    sender->send(press);
    sender->send(release);
    // Two sends made one virtual keyboard, which is kept for later reports.
    QCOMPARE(layer->created, 1);
    // The virtual keyboard was asked to declare more than 200 key codes.
    QVERIFY(layer->created_codes > 200);
    // A code below the kernel's range is left out; each batch is one report.
    QCOMPARE(layer->written, QStringList({"+42 +125 +30", "-42 -125 -30"}));
}

void TestPlatform::evdev_without_uinput_sends_nothing()
{
    auto layer = std::make_shared<test::FakeEvdev>();
    // create_keyboard will now hand back null.
    layer->uinput_allowed = false;
    platform::EvdevKeyboard evdev(layer, platform::KeyboardLayout::from_names("us"));
    const auto sender = evdev.open();
    const KeyInput press[] = {{xkb(KEY_A), true}};
    sender->send(press);
    sender->send(press);
    // Refused once, not asked again on every press.
    QCOMPARE(layer->created, 1);
    QCOMPARE(layer->written, QStringList());
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
