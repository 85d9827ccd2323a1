// The keyboard kinds on a real X server: the test starts its own Xvfb, types on it through
// XTest as a user's keyboard would, and watches the keys a trigger node sends from a
// separate X client.
#include "node_rig.h"

#include "nodes/keyboard_service.h"
#include "platform/keyboard_setup.h"
#include "platform/keyboard_x11.h"

#include <QProcess>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

private:
    Display* display_;
};

} // namespace

class TestKeyboardX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void typed_hotkey_fires_its_rack();
    void sent_keys_reach_another_client();
    void right_alt_is_alt_only_while_the_layout_says_so();

private:
    QProcess server_;
    QByteArray display_;
};

void TestKeyboardX11::initTestCase()
{
    // The server picks a free display and writes its number to our pipe.
    server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
    QVERIFY2(server_.waitForStarted(5000), "Xvfb does not start (scripts/setup installs it)");
    QVERIFY(NodeRig::wait_for([this] {
        server_.waitForReadyRead(50);
        return server_.canReadLine();
    }));
    display_ = ':' + server_.readLine().trimmed();
    auto x11 = std::make_shared<platform::X11Keyboard>(display_);
    platform::set_keyboard_setup({x11, x11, nullptr, false});
    nodes::set_poll_interval(5);
}

void TestKeyboardX11::cleanup()
{
    nodes::stop_keyboard_threads();
}

void TestKeyboardX11::cleanupTestCase()
{
    platform::set_keyboard_setup({});
    server_.terminate();
    if (!server_.waitForFinished(5000))
        server_.kill();
}

void TestKeyboardX11::typed_hotkey_fires_its_rack()
{
    NodeRig rig({{"R", {
        {"Hot", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+Shift+K"}}, {{"Fired", "test.pass"}}},
    }}});
    XClient user(display_);
    QVERIFY(user.is_open());
    // Ctrl+K alone is not the combination.
    user.key(XK_Control_L, true);
    user.key(XK_k, true);
    QTest::qWait(100);
    QCOMPARE(events(rig), QStringList());
    user.key(XK_k, false);
    user.key(XK_Shift_R, true);
    user.key(XK_k, true);
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"Fired:event:"}); }, 5000));
    for (const KeySym keysym : {XK_k, XK_Shift_R, XK_Control_L})
        user.key(keysym, false);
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
