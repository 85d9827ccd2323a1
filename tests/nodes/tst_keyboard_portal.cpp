// On-hotkey nodes through the desktop's GlobalShortcuts portal: a private session bus, a
// small portal served on it that speaks the portal's D-Bus interface, and the nodes bound
// there.
#include "node_rig.h"

#include "nodes/keyboard_service.h"
#include "platform/keyboard_portal.h"
#include "platform/keyboard_setup.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace luma;
using test::NodeRig;

namespace {

// Tests on-hotkey nodes through the desktop's GlobalShortcuts portal, using a private dbus-daemon
// and a TestPortal object served on it. initTestCase registers the D-Bus types, starts the daemon,
// reads its address, and serves TestPortal under the portal's service name on a "portal"
// connection. Each init gives a ShortcutPortal on a second "client" connection to the keyboard
// setup. The tests then build node rigs and check what TestPortal recorded for CreateSession,
// BindShortcuts and Close. Its session and bind counters are never reset, so each test reads them
// at its start and compares against those values.
struct TestShortcut {
    QString id;
    QVariantMap properties;
};

QStringList events(const NodeRig& rig)
{
    return rig.log.filter(":event:");
}

// A node's shortcut id: its id in the project.
QString id_of(const NodeRig& rig, const QString& name)
{
    // The node's project UUID without braces, the id the nodes bind their shortcuts under and the
    // one that stays when a project is reopened.
    return rig.id(name).toString(QUuid::WithoutBraces);
}

} // namespace

Q_DECLARE_METATYPE(TestShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const TestShortcut& shortcut)
{
    // Marshalled as a D-Bus struct of a string and an a{sv} map, the (sa{sv}) element of the
    // portal's shortcut lists.
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TestShortcut& shortcut)
{
    // Reads the same struct back, in the order written above: id first, then properties.
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString desktop = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's GlobalShortcuts and the Request/Session objects it makes, answering every
// request with a Response signal as the desktop does.
class TestPortal : public QDBusVirtualObject {
public:
    explicit TestPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // When true, a BindShortcuts Response carries code 1 instead of 0, so the client sees the bind
    // refused.
    bool refuse = false;
    // Ids the answer to BindShortcuts leaves out.
    QStringList unlisted;
    // The session path that press puts in its signals. A test can change it to make activations
    // look as if they came from another session.
    QString current_session;
    QString session_token;
    // What CreateSession and BindShortcuts were last given.
    QList<TestShortcut> created_with;
    QList<TestShortcut> bound;
    // Counts of CreateSession and BindShortcuts calls.
    int sessions = 0;
    int binds = 0;
    // Object paths that Close was called on.
    QStringList closed;

    // No introspection data is served. Calls reach handleMessage either way.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        // Close replies at once with no Request and no Response.
        if (member == "Close") {
            closed << message.path();
            bus_.send(message.createReply());
            return true;
        }
        const QList<QVariant> args = message.arguments();
        // The options map is taken from the last argument of each call.
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(args.size() - 1));
        // A unique bus name such as ":1.42" becomes "1_42". The request path is built from it and
        // the handle_token the client gave.
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString request = desktop + "/request/" + sender + '/' + options.value("handle_token").toString();
        // The method reply returns the request path at once. The result comes only with the later
        // Response signal.
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        uint response = 0;
        if (member == "CreateSession") {
            ++sessions;
            session_token = options.value("session_handle_token").toString();
            created_with = qdbus_cast<QList<TestShortcut>>(options.value("shortcuts"));
            // The session path is built like the request path, from the sender and the
            // session_handle_token.
            current_session = desktop + "/session/" + sender + '/' + options.value("session_handle_token").toString();
            results.insert("session_handle", current_session);
        } else if (member == "BindShortcuts") {
            ++binds;
            // The second argument is the list of shortcuts being bound. A bind with no shortcuts
            // leaves this list empty.
            bound = qdbus_cast<QList<TestShortcut>>(args.value(1));
            QList<TestShortcut> answer;
            for (const TestShortcut& shortcut : bound)
                if (!unlisted.contains(shortcut.id))
                    answer.append({shortcut.id, {{"trigger_description", "Desktop " + shortcut.properties.value("preferred_trigger").toString()}}});
            results.insert("shortcuts", QVariant::fromValue(answer));
            response = refuse ? 1 : 0;
        } else {
            // Any other method is not handled here.
            return false;
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        signal << response << results;
        // The Response is sent 10 ms later, from a lambda holding copies of the connection and the
        // signal, since handleMessage has returned by then. The reply above goes out first.
        QTimer::singleShot(10, [bus = bus_, signal] { QDBusConnection(bus).send(signal); });
        return true;
    }

    QStringList bound_ids() const
    {
        QStringList ids;
        for (const TestShortcut& shortcut : bound)
            ids << shortcut.id;
        return ids;
    }

    void press(const QString& shortcut, const char* what = "Activated")
    {
        QDBusMessage signal = QDBusMessage::createSignal(desktop, "org.freedesktop.portal.GlobalShortcuts", what);
        // Same arguments for Activated and Deactivated: session path, shortcut id, a zero
        // timestamp and empty options.
        signal << QVariant::fromValue(QDBusObjectPath(current_session)) << shortcut << qulonglong(0) << QVariantMap();
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
};

} // namespace

class TestKeyboardPortal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nodes_are_bound_and_fire_when_activated();
    void one_session_bound_again_only_on_change();
    void ids_stay_across_a_project_reopen();
    void unlisted_shortcut_is_shown_on_the_page();
    void refused_binding_is_shown_on_the_page();
    void portal_that_restarts_is_bound_again();

private:
    QProcess bus_daemon_;
    QString address_;
    std::unique_ptr<TestPortal> portal_;
    // Not connected until initTestCase replaces it with the "portal" connection.
    QDBusConnection server_{QString()};
};

void TestKeyboardPortal::initTestCase()
{
    // The struct and its list must be registered before any call carrying shortcuts is sent or
    // read.
    qDBusRegisterMetaType<TestShortcut>();
    qDBusRegisterMetaType<QList<TestShortcut>>();
    // With --print-address=1 the daemon writes its address to standard output, which is read
    // below.
    bus_daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY2(bus_daemon_.waitForStarted(5000), "dbus-daemon does not start (scripts/setup installs it)");
    QVERIFY(NodeRig::wait_for([this] {
        bus_daemon_.waitForReadyRead(50);
        return bus_daemon_.canReadLine();
    }));
    address_ = QString::fromUtf8(bus_daemon_.readLine().trimmed());
    server_ = QDBusConnection::connectToBus(address_, "portal");
    QVERIFY(server_.isConnected());
    QVERIFY(server_.registerService("org.freedesktop.portal.Desktop"));
    portal_ = std::make_unique<TestPortal>(server_);
    // SubPath sends the request and session paths under the desktop path to the same object too.
    QVERIFY(server_.registerVirtualObject(desktop, portal_.get(), QDBusConnection::SubPath));
}

void TestKeyboardPortal::cleanupTestCase()
{
    // Both named connections are closed before the daemon they use is ended.
    QDBusConnection::disconnectFromBus("portal");
    QDBusConnection::disconnectFromBus("client");
    bus_daemon_.terminate();
    if (!bus_daemon_.waitForFinished(5000))
        bus_daemon_.kill();
}

void TestKeyboardPortal::init()
{
    // Only the per-test inputs and the bound list are reset. The session and bind counters keep
    // running.
    portal_->refuse = false;
    portal_->unlisted.clear();
    portal_->bound.clear();
    auto shortcuts = std::make_shared<platform::ShortcutPortal>(QDBusConnection::connectToBus(address_, "client"));
    // The portal is the only source of hotkeys here: the reader and sender slots are empty.
    platform::set_keyboard_setup({nullptr, nullptr, shortcuts, true});
}

void TestKeyboardPortal::cleanup()
{
    nodes::stop_keyboard_threads();
    // Clearing the setup releases this test's ShortcutPortal before the next init makes a new one.
    platform::set_keyboard_setup({});
    // Calls and signals still under way finish before the buses go.
    QTest::qWait(100);
}

void TestKeyboardPortal::nodes_are_bound_and_fire_when_activated()
{
    const int sessions = portal_->sessions;
    {
        NodeRig rig({{"R", {
            {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+Shift+K"}}, {{"FiredK", "test.pass"}}},
            {"F5", "io.ostrand.onhotkey", {{"!hotkey", "string", "Meta+F5"}}, {{"FiredF5", "test.pass"}}},
            {"Bad", "io.ostrand.onhotkey", {{"!hotkey", "string", "Back"}}, {{"Never", "test.pass"}}},
        }}});
        // Both valid hotkeys in one session, each under its node's id with its combination as
        // the preferred trigger, given both when the session is made and to the bind.
        QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 2; }, 5000));
        // The token checked here is the one the nodes pass as session_handle_token.
        QCOMPARE(portal_->sessions, sessions + 1);
        QCOMPARE(portal_->session_token, "lumawell");
        // "Back" has no combination, so only the two valid nodes are bound, in node order.
        QCOMPARE(portal_->bound_ids(), QStringList({id_of(rig, "K"), id_of(rig, "F5")}));
        QCOMPARE(portal_->created_with.size(), 2);
        QCOMPARE(portal_->created_with[0].id, portal_->bound[0].id);
        QCOMPARE(portal_->created_with[1].properties, portal_->bound[1].properties);
        QCOMPARE(portal_->bound[0].properties.value("preferred_trigger").toString(), "CTRL+SHIFT+k");
        // Meta is sent to the portal as "LOGO", with modifiers in upper case and a letter key in
        // lower case.
        QCOMPARE(portal_->bound[1].properties.value("preferred_trigger").toString(), "LOGO+F5");
        // The page shows the trigger the desktop chose.
        QVERIFY(rig.wait_for([&] {
            return rig.labels("K").contains("The desktop triggers this hotkey with: Desktop CTRL+SHIFT+k");
        }, 5000));

        portal_->press(portal_->bound[1].id);
        QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"FiredF5:event:"}); }, 5000));
        // A release fires nothing; a press of another session is not ours.
        portal_->press(portal_->bound[1].id, "Deactivated");
        // Signals that name a different session path must be ignored, even for a shortcut id that
        // is bound.
        portal_->current_session = "/org/freedesktop/portal/desktop/session/other/x";
        portal_->press(portal_->bound[0].id);
        QTest::qWait(100);
        QCOMPARE(events(rig), QStringList({"FiredF5:event:"}));
    }
    // The last node gone, the session stays and holds no hotkey.
    QVERIFY(NodeRig::wait_for([&] { return portal_->bound.isEmpty(); }, 5000));
    QCOMPARE(portal_->sessions, sessions + 1);
    QCOMPARE(portal_->closed, QStringList());
}

void TestKeyboardPortal::one_session_bound_again_only_on_change()
{
    const int sessions = portal_->sessions;
    const int binds = portal_->binds;
    // A project opened is one burst of changes: one session, one bind.
    NodeRig rig({{"R", {
        {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+K"}}},
        {"A", "io.ostrand.onhotkey", {{"!hotkey", "string", "F1"}}},
        {"B", "io.ostrand.onhotkey", {{"!hotkey", "string", "F2"}}},
        {"Bad", "io.ostrand.onhotkey", {{"!hotkey", "string", "Back"}}},
    }}});
    // The pause after the bind gives any further bind a chance to show up in the count, which must
    // stay at one for the whole burst.
    QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 3; }, 5000));
    QTest::qWait(300);
    QCOMPARE(portal_->binds, binds + 1);
    QCOMPARE(portal_->sessions, sessions + 1);
    // A change: bound again in the same session.
    rig.remove_node("R", "A");
    QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 2; }, 5000));
    QCOMPARE(portal_->binds, binds + 2);
    QCOMPARE(portal_->sessions, sessions + 1);
    // A node that held no hotkey goes: the set is the same, nothing is bound.
    rig.remove_node("R", "Bad");
    QTest::qWait(300);
    QCOMPARE(portal_->binds, binds + 2);
}

void TestKeyboardPortal::ids_stay_across_a_project_reopen()
{
    QByteArray document;
    QStringList first;
    {
        NodeRig rig({{"R", {
            {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+K"}}},
            {"L", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+L"}}},
        }}});
        QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 2; }, 5000));
        first = portal_->bound_ids();
        // The saved document keeps the node ids, and reopening it must bind under the same ones.
        document = rig.document;
    }
    QVERIFY(NodeRig::wait_for([&] { return portal_->bound.isEmpty(); }, 5000));
    const auto reopened = NodeRig::reopen(document);
    QVERIFY(reopened->wait_for([&] { return portal_->bound.size() == 2; }, 5000));
    QCOMPARE(portal_->bound_ids(), first);
}

void TestKeyboardPortal::unlisted_shortcut_is_shown_on_the_page()
{
    NodeRig rig({{"R", {
        {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+K"}}},
        {"L", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+L"}}},
    }}});
    // Only K is left out of the desktop's answer, so only its page reports it unbound, while L
    // shows its trigger.
    portal_->unlisted = {id_of(rig, "K")};
    QVERIFY(rig.wait_for([&] {
        return rig.labels("K").contains("The desktop did not bind this hotkey. Check its shortcut settings.")
               && rig.labels("L").contains("The desktop triggers this hotkey with: Desktop CTRL+l");
    }, 5000));
}

void TestKeyboardPortal::refused_binding_is_shown_on_the_page()
{
    // A refused bind shows the same page text as a shortcut the desktop left out.
    portal_->refuse = true;
    NodeRig rig({{"R", {
        {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+K"}}, {{"FiredK", "test.pass"}}},
    }}});
    QVERIFY(rig.wait_for([&] {
        return rig.labels("K").contains("The desktop did not bind this hotkey. Check its shortcut settings.");
    }, 5000));
}

void TestKeyboardPortal::portal_that_restarts_is_bound_again()
{
    NodeRig rig({{"R", {
        {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+K"}}, {{"FiredK", "test.pass"}}},
    }}});
    QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 1; }, 5000));
    const int sessions = portal_->sessions;
    // The service goes and comes back, as when the desktop's portal restarts.
    portal_->bound.clear();
    QVERIFY(server_.unregisterService("org.freedesktop.portal.Desktop"));
    // Once the service name is gone, the page drops the trigger text the desktop reported.
    QVERIFY(rig.wait_for([&] { return rig.labels("K").filter("Desktop").isEmpty(); }, 5000));
    QVERIFY(server_.registerService("org.freedesktop.portal.Desktop"));
    QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 1; }, 5000));
    // The return of the service must bring exactly one new session and a new bind.
    QCOMPARE(portal_->sessions, sessions + 1);
    portal_->press(id_of(rig, "K"));
    QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"FiredK:event:"}); }, 5000));
}

QTEST_MAIN(TestKeyboardPortal)
#include "tst_keyboard_portal.moc"
