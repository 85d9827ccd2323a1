// The keyboard kinds on a real X server: the test starts its own Xvfb, sets its layouts with
// setxkbmap, types on it through XTest as a user's keyboard or a macro pad would, and watches
// the keys a trigger node sends from a separate X client.
#include "node_rig.h"

#include "nodes/keyboard_service.h"
#include "platform/keyboard_setup.h"
#include "platform/keyboard_x11.h"

#include <QProcess>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <thread>

using namespace luma;
using test::NodeRig;

namespace {

QStringList events(const NodeRig& rig)
{
    return rig.log.filter(":event:");
}

// A client of the test's X server: types and reads the key state.
class XClient {
public:
    explicit XClient(const QByteArray& display) : display_(XOpenDisplay(display.constData())) {}
    ~XClient()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    bool is_open() const { return display_; }

    void key(KeySym keysym, bool down) { key_code(XKeysymToKeycode(display_, keysym), down); }

    void key_code(KeyCode code, bool down)
    {
        XTestFakeKeyEvent(display_, code, down, CurrentTime);
        XSync(display_, False);
    }

    KeyCode code_of(KeySym keysym) { return XKeysymToKeycode(display_, keysym); }

    // Presses and lets go of the keys (Linux key codes; the server's are 8 higher) as a
    // macro pad does: all down, a millisecond, all up.
    void tap(std::initializer_list<uint16_t> keys)
    {
        for (const uint16_t key : keys)
            XTestFakeKeyEvent(display_, key + 8, True, CurrentTime);
        XFlush(display_);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (const uint16_t key : keys)
            XTestFakeKeyEvent(display_, key + 8, False, CurrentTime);
        XSync(display_, False);
    }

    void lock_group(unsigned group)
    {
        XkbLockGroup(display_, XkbUseCoreKbd, group);
        XSync(display_, False);
    }

    // Changes the layout: code types keysym from now on.
    void remap(KeyCode code, KeySym keysym)
    {
        XChangeKeyboardMapping(display_, code, 1, &keysym, 1);
        XSync(display_, False);
    }

    bool is_down(KeySym keysym)
    {
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        return (keys[code / 8] >> (code % 8)) & 1;
    }

    Display* display() const { return display_; }

private:
    Display* display_;
};

// A window that has the keyboard focus and writes down the characters typed into it.
class TypingTarget {
public:
    explicit TypingTarget(XClient& client) : display_(client.display())
    {
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~TypingTarget() { XDestroyWindow(display_, window_); }

    // Takes the focus once the window is shown.
    bool focus()
    {
        return NodeRig::wait_for([this] {
            read();
            if (!mapped_)
                return false;
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            XSync(display_, False);
            return true;
        }, 5000);
    }

    QString text()
    {
        read();
        return text_;
    }

private:
    void read()
    {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify)
                mapped_ = true;
            if (event.type != KeyPress)
                continue;
            KeySym keysym = NoSymbol;
            char bytes[16];
            XLookupString(&event.xkey, bytes, sizeof bytes, &keysym, nullptr);
            if (const uint32_t character = xkb_keysym_to_utf32(uint32_t(keysym)); character >= ' ')
                text_ += QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
        }
    }

    Display* display_;
    Window window_;
    bool mapped_ = false;
    QString text_;
};

} // namespace

class TestKeyboardX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void typed_hotkey_fires_its_rack_data();
    void typed_hotkey_fires_its_rack();
    void taps_fire_once_each_data();
    void taps_fire_once_each();
    void hotkeys_follow_the_layout_data();
    void hotkeys_follow_the_layout();
    void layout_switched_while_running();
    void sent_keys_reach_another_client();
    void sent_characters_follow_the_layout();
    void right_alt_is_alt_only_while_the_layout_says_so();

private:
    // Sets the server's layout as a user's desktop does.
    void set_layout(const QStringList& arguments);

    QProcess server_;
    QByteArray display_;
    std::shared_ptr<platform::X11Keyboard> keyboard_;
};

void TestKeyboardX11::initTestCase()
{
    // The server picks a free display and writes its number to our pipe.
    // -noreset: the server stays as it is when its last client goes between two tests.
    server_.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    QVERIFY2(server_.waitForStarted(5000), "Xvfb does not start (scripts/setup installs it)");
    QVERIFY(NodeRig::wait_for([this] {
        server_.waitForReadyRead(50);
        return server_.canReadLine();
    }));
    display_ = ':' + server_.readLine().trimmed();
    keyboard_ = std::make_shared<platform::X11Keyboard>(display_);
    platform::set_keyboard_setup({keyboard_, keyboard_, nullptr, false});
    nodes::set_poll_interval(5);
}

void TestKeyboardX11::cleanup()
{
    nodes::stop_keyboard_threads();
    platform::set_keyboard_setup({keyboard_, keyboard_, nullptr, false});
    set_layout({"us"});
}

void TestKeyboardX11::set_layout(const QStringList& arguments)
{
    QProcess setxkbmap;
    setxkbmap.start("setxkbmap", QStringList{"-display", QString::fromUtf8(display_)} + arguments);
    QVERIFY2(setxkbmap.waitForStarted(5000), "setxkbmap does not start (scripts/setup installs it)");
    QVERIFY(setxkbmap.waitForFinished(10000));
    QCOMPARE(setxkbmap.exitCode(), 0);
}

void TestKeyboardX11::cleanupTestCase()
{
    platform::set_keyboard_setup({});
    server_.terminate();
    if (!server_.waitForFinished(5000))
        server_.kill();
}

void TestKeyboardX11::typed_hotkey_fires_its_rack_data()
{
    QTest::addColumn<bool>("raw_events");
    QTest::newRow("key events") << true;
    // A server without XInput 2: the key state is polled.
    QTest::newRow("polled") << false;
}

void TestKeyboardX11::typed_hotkey_fires_its_rack()
{
    QFETCH(bool, raw_events);
    auto x11 = std::make_shared<platform::X11Keyboard>(display_, raw_events);
    platform::set_keyboard_setup({x11, x11, nullptr, false});
    NodeRig rig({{"R", {
        {"Hot", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+Shift+K"}}, {{"Fired", "test.pass"}}},
    }}});
    XClient user(display_);
    QVERIFY(user.is_open());
    // Typed as a person does: each key apart from the last by more than a poll.
    const auto type = [&](KeySym keysym, bool down) {
        user.key(keysym, down);
        QTest::qWait(50);
    };
    // Ctrl+K alone is not the combination.
    type(XK_Control_L, true);
    type(XK_k, true);
    const QStringList before = events(rig);
    type(XK_k, false);
    type(XK_Shift_R, true);
    type(XK_k, true);
    const bool fired = rig.wait_for([&] { return events(rig) == QStringList({"Fired:event:"}); }, 5000);
    for (const KeySym keysym : {XK_k, XK_Shift_R, XK_Control_L})
        user.key(keysym, false);
    QCOMPARE(before, QStringList());
    QVERIFY(fired);
}

void TestKeyboardX11::taps_fire_once_each_data()
{
    QTest::addColumn<int>("taps");
    QTest::newRow("one tap of a millisecond") << 1;
    QTest::newRow("ten taps in a row") << 10;
}

void TestKeyboardX11::taps_fire_once_each()
{
    QFETCH(int, taps);
    NodeRig rig({{"R", {
        {"Hot", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+Shift+K"}}, {{"Fired", "test.pass"}}},
    }}});
    XClient pad(display_);
    for (int i = 0; i < taps; ++i)
        pad.tap({KEY_LEFTCTRL, KEY_LEFTSHIFT, KEY_K});
    QVERIFY(rig.wait_for([&] { return events(rig).size() == taps; }, 5000));
    QTest::qWait(100);
    QCOMPARE(events(rig).size(), taps);
}

void TestKeyboardX11::hotkeys_follow_the_layout_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("hotkey");
    QTest::addColumn<QList<int>>("keys"); // Linux key codes, tapped together
    QTest::addColumn<bool>("fires");
    QTest::newRow("de umlaut on its key") << "de" << QByteArray("\xc3\x9c") << QList<int>{KEY_LEFTBRACE} << true;
    QTest::newRow("de umlaut not on sharp s") << "de" << QByteArray("\xc3\x9c") << QList<int>{KEY_MINUS} << false;
    QTest::newRow("de z on the key that types z") << "de" << QByteArray("Z") << QList<int>{KEY_Y} << true;
    QTest::newRow("de z not on the us position") << "de" << QByteArray("Z") << QList<int>{KEY_Z} << false;
    QTest::newRow("fr comma") << "fr" << QByteArray(",") << QList<int>{KEY_M} << true;
    QTest::newRow("fr semicolon") << "fr" << QByteArray(";") << QList<int>{KEY_COMMA} << true;
    QTest::newRow("fr colon") << "fr" << QByteArray(":") << QList<int>{KEY_DOT} << true;
    QTest::newRow("fr exclam") << "fr" << QByteArray("!") << QList<int>{KEY_SLASH} << true;
    QTest::newRow("fr period is shifted") << "fr" << QByteArray("Shift+.") << QList<int>{KEY_LEFTSHIFT, KEY_COMMA} << true;
}

void TestKeyboardX11::hotkeys_follow_the_layout()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, hotkey);
    QFETCH(QList<int>, keys);
    QFETCH(bool, fires);
    set_layout({layout});
    NodeRig rig({{"R", {
        {"Hot", "io.ostrand.onhotkey", {{"!hotkey", "string", hotkey}}, {{"Fired", "test.pass"}}},
    }}});
    XClient pad(display_);
    for (const int key : keys)
        pad.key_code(KeyCode(key + 8), true);
    for (const int key : keys)
        pad.key_code(KeyCode(key + 8), false);
    if (fires)
        QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }, 5000));
    QTest::qWait(100);
    QCOMPARE(events(rig).size(), fires ? 1 : 0);
}

void TestKeyboardX11::layout_switched_while_running()
{
    NodeRig rig({{"R", {
        {"Hot", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+Z"}}, {{"Fired", "test.pass"}}},
    }}});
    XClient pad(display_);
    // A key that must not fire, then one that must: in order, so one count tells both.
    const auto fires_on = [&](uint16_t wrong, uint16_t right) {
        const int before = int(events(rig).size());
        pad.tap({KEY_LEFTCTRL, wrong});
        pad.tap({KEY_LEFTCTRL, right});
        if (!rig.wait_for([&] { return events(rig).size() > before; }, 5000))
            return false;
        QTest::qWait(50);
        return events(rig).size() == before + 1;
    };
    QVERIFY(fires_on(KEY_Y, KEY_Z));
    // A new keymap: the running watcher reads it.
    set_layout({"de"});
    QVERIFY(fires_on(KEY_Z, KEY_Y));
    // Two layouts, switched between as the desktop's layout switcher does.
    set_layout({"us,de"});
    QVERIFY(fires_on(KEY_Y, KEY_Z));
    pad.lock_group(1);
    QVERIFY(fires_on(KEY_Z, KEY_Y));
    pad.lock_group(0);
    QVERIFY(fires_on(KEY_Y, KEY_Z));
}

void TestKeyboardX11::sent_keys_reach_another_client()
{
    NodeRig rig({{"R", {
        {"Press", "io.ostrand.triggerhotkey", {{"!hotkey", "string", "Shift+A"}, {"!seconds", "float", "0.5"}, {"mode", "int", "1"}}},
        {"After", "test.pass"},
    }}});
    XClient observer(display_);
    QVERIFY(observer.is_open());
    rig.post("R", "e1");
    // Mode "start": the event goes on while the keys are held.
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }, 5000));
    QVERIFY(observer.is_down(XK_Shift_L));
    QVERIFY(observer.is_down(XK_a));
    QVERIFY(rig.wait_for([&] { return !observer.is_down(XK_Shift_L) && !observer.is_down(XK_a); }, 5000));
}

void TestKeyboardX11::sent_characters_follow_the_layout()
{
    set_layout({"de"});
    // Each waits for its keys to be up again before the next one plays.
    const auto press = [](const QString& name, const QString& hotkey) {
        return test::NodeSpec{name, "io.ostrand.triggerhotkey", {
            {"!hotkey", "string", hotkey}, {"!seconds", "float", "0.01"}, {"mode", "int", "2"}}};
    };
    NodeRig rig({{"R", {
        press("G", "Shift+G"), press("r", "R"), press("ue", "\u00dc"), press("ss", "\u00df"), press("e", "E"),
        {"After", "test.pass"},
    }}});
    XClient client(display_);
    TypingTarget target(client);
    QVERIFY(target.focus());
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return !events(rig).isEmpty(); }, 10000));
    QVERIFY(rig.wait_for([&] { return target.text() == "Grüße"; }, 5000));
}

void TestKeyboardX11::right_alt_is_alt_only_while_the_layout_says_so()
{
    NodeRig rig({{"R", {
        {"Hot", "io.ostrand.onhotkey", {{"!hotkey", "string", "Alt+K"}}, {{"Fired", "test.pass"}}},
    }}});
    XClient user(display_);
    const KeyCode right_alt = user.code_of(XK_Alt_R);
    QVERIFY(right_alt);
    const auto press = [&] {
        user.key_code(right_alt, true);
        user.key(XK_k, true);
        QTest::qWait(150);
        user.key(XK_k, false);
        user.key_code(right_alt, false);
        QTest::qWait(50);
    };
    press();
    QCOMPARE(events(rig), QStringList({"Fired:event:"}));
    // A layout that makes the key AltGr: the running watcher follows it.
    user.remap(right_alt, XK_ISO_Level3_Shift);
    QTest::qWait(100);
    press();
    user.remap(right_alt, XK_Alt_R);
    QCOMPARE(events(rig), QStringList({"Fired:event:"}));
}

QTEST_MAIN(TestKeyboardX11)
#include "tst_keyboard_x11.moc"
