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

struct TestShortcut {
    QString id;
    QVariantMap properties;
};

QStringList events(const NodeRig& rig)
{
    return rig.log.filter(":event:");
}

} // namespace

Q_DECLARE_METATYPE(TestShortcut)

QDBusArgument& operator<<(QDBusArgument& argument, const TestShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TestShortcut& shortcut)
{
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

    bool refuse = false;
    QString current_session;
    QList<TestShortcut> bound;
    int sessions = 0;
    QStringList closed;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QString member = message.member();
        if (member == "Close") {
            closed << message.path();
            bus_.send(message.createReply());
            return true;
        }
        const QList<QVariant> args = message.arguments();
        const QVariantMap options = qdbus_cast<QVariantMap>(args.value(args.size() - 1));
        QString sender = message.service().mid(1);
        sender.replace('.', '_');
        const QString request = desktop + "/request/" + sender + '/' + options.value("handle_token").toString();
        bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        QVariantMap results;
        uint response = 0;
        if (member == "CreateSession") {
            ++sessions;
            current_session = desktop + "/session/" + sender + '/' + options.value("session_handle_token").toString();
            results.insert("session_handle", current_session);
        } else if (member == "BindShortcuts") {
            bound = qdbus_cast<QList<TestShortcut>>(args.value(1));
            QList<TestShortcut> answer;
            for (const TestShortcut& shortcut : bound)
                answer.append({shortcut.id, {{"trigger_description", "Desktop " + shortcut.properties.value("preferred_trigger").toString()}}});
            results.insert("shortcuts", QVariant::fromValue(answer));
            response = refuse ? 1 : 0;
        } else {
            return false;
        }
        QDBusMessage signal = QDBusMessage::createSignal(request, "org.freedesktop.portal.Request", "Response");
        signal << response << results;
        QTimer::singleShot(10, [bus = bus_, signal] { QDBusConnection(bus).send(signal); });
        return true;
    }

    void press(const QString& shortcut, const char* what = "Activated")
    {
        QDBusMessage signal = QDBusMessage::createSignal(desktop, "org.freedesktop.portal.GlobalShortcuts", what);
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
    void refused_binding_is_shown_on_the_page();

private:
    QProcess bus_daemon_;
    QString address_;
    std::unique_ptr<TestPortal> portal_;
};

void TestKeyboardPortal::initTestCase()
{
    qDBusRegisterMetaType<TestShortcut>();
    qDBusRegisterMetaType<QList<TestShortcut>>();
    bus_daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    QVERIFY2(bus_daemon_.waitForStarted(5000), "dbus-daemon does not start (scripts/setup installs it)");
    QVERIFY(NodeRig::wait_for([this] {
        bus_daemon_.waitForReadyRead(50);
        return bus_daemon_.canReadLine();
    }));
    address_ = QString::fromUtf8(bus_daemon_.readLine().trimmed());
    QDBusConnection server = QDBusConnection::connectToBus(address_, "portal");
    QVERIFY(server.isConnected());
    QVERIFY(server.registerService("org.freedesktop.portal.Desktop"));
    portal_ = std::make_unique<TestPortal>(server);
    QVERIFY(server.registerVirtualObject(desktop, portal_.get(), QDBusConnection::SubPath));
}

void TestKeyboardPortal::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("portal");
    QDBusConnection::disconnectFromBus("client");
    bus_daemon_.terminate();
    if (!bus_daemon_.waitForFinished(5000))
        bus_daemon_.kill();
}

void TestKeyboardPortal::init()
{
    portal_->refuse = false;
    auto shortcuts = std::make_shared<platform::ShortcutPortal>(QDBusConnection::connectToBus(address_, "client"));
    platform::set_keyboard_setup({nullptr, nullptr, shortcuts, true});
}

void TestKeyboardPortal::cleanup()
{
    nodes::stop_keyboard_threads();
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
        // Both valid hotkeys in one session, each with its combination as the preferred trigger.
        QVERIFY(rig.wait_for([&] { return portal_->bound.size() == 2; }, 5000));
        QCOMPARE(portal_->sessions, sessions + 1);
        QCOMPARE(portal_->bound[0].properties.value("preferred_trigger").toString(), "CTRL+SHIFT+k");
        QCOMPARE(portal_->bound[1].properties.value("preferred_trigger").toString(), "LOGO+F5");
        // The page shows the trigger the desktop chose.
        QVERIFY(rig.wait_for([&] {
            return rig.labels("K").contains("The desktop triggers this hotkey with: Desktop CTRL+SHIFT+k");
        }, 5000));

        portal_->press(portal_->bound[1].id);
        QVERIFY(rig.wait_for([&] { return events(rig) == QStringList({"FiredF5:event:"}); }, 5000));
        // A release fires nothing; a press of another session is not ours.
        portal_->press(portal_->bound[1].id, "Deactivated");
        portal_->current_session = "/org/freedesktop/portal/desktop/session/other/x";
        portal_->press(portal_->bound[0].id);
        QTest::qWait(100);
        QCOMPARE(events(rig), QStringList({"FiredF5:event:"}));
    }
    // The last node gone, the session is closed.
    QVERIFY(NodeRig::wait_for([&] { return !portal_->closed.isEmpty(); }, 5000));
}

void TestKeyboardPortal::refused_binding_is_shown_on_the_page()
{
    portal_->refuse = true;
    NodeRig rig({{"R", {
        {"K", "io.ostrand.onhotkey", {{"!hotkey", "string", "Ctrl+K"}}, {{"FiredK", "test.pass"}}},
    }}});
    QVERIFY(rig.wait_for([&] {
        return rig.labels("K").contains("The desktop did not bind this hotkey. Check its shortcut settings.");
    }, 5000));
}

QTEST_MAIN(TestKeyboardPortal)
#include "tst_keyboard_portal.moc"
