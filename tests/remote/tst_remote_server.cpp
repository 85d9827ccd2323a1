// The remote-control server inside the program (an App with the application's own
// preferences and built-in nodes), driven by Python's websockets package through
// client.py, and `lumawell --fire` run as a second process against it.
#include "app/app.h"
#include "base/app_preferences.h"
#include "base/config_manager.h"
#include "base/logging.h"
#include "app/single_instance.h"
#include "engine/command_manager.h"
#include "engine/event_history.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "engine/rack_manager.h"
#include "locale/locale_list.h"
#include "lui/page_view.h"
#include "model/project.h"
#include "nodes/builtin_nodes.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin.h"
#include "pluginhost/plugin_list.h"
#include "pluginhost/plugin_preferences.h"
#include "remote/server.h"
#include "widgets/main_window.h"
#include "support/windowless_environment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QJsonDocument>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace luma;

namespace {

// At 21 characters this password clears the at-least-8 rule that applies once other computers are
// allowed, so the LAN cases can keep it. The wrong-password row sends a shorter prefix of it.
const QByteArray password = "correct horse battery";
// These ids are the ones written into project_file. Tests compare server replies against id_text
// of them rather than against literals.
const QUuid show_id("00000000-0000-0000-0000-0000000000f1");
const QUuid intro_id("00000000-0000-0000-0000-0000000000f2");
const QUuid fork_id("00000000-0000-0000-0000-00000000000a");
const QUuid compare_id("00000000-0000-0000-0000-00000000000b");
const QUuid inner_id("00000000-0000-0000-0000-00000000000c");

// Show: a compare node, then a fork holding another; Intro: empty and switched off.
const QByteArray project_file =
    "<project version=\"1\">"
    "<rack id=\"00000000-0000-0000-0000-0000000000f1\" name=\"Show\">"
    "<node>00000000-0000-0000-0000-00000000000b</node><node>00000000-0000-0000-0000-00000000000a</node></rack>"
    "<rack id=\"00000000-0000-0000-0000-0000000000f2\" name=\"Intro\" disabled=\"true\"/>"
    "<node id=\"00000000-0000-0000-0000-00000000000a\" component=\"io.ostrand.fork\"><node>00000000-0000-0000-0000-00000000000c</node></node>"
    "<node id=\"00000000-0000-0000-0000-00000000000b\" component=\"io.ostrand.compare\"/>"
    "<node id=\"00000000-0000-0000-0000-00000000000c\" component=\"io.ostrand.compare\"/>"
    "</project>";

// A port nothing listens on right now.
quint16 free_port()
{
    // Port 0 asks the system for any unused port. The probe is destroyed on return, which releases
    // the port for the program to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// WithoutBraces gives the bare form used in project_file and expected in server replies. QUuid's
// default form adds braces, and those comparisons would then fail.
QString id_text(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces);
}

// The running program over a data folder of its own, with the project above open.
struct Program {
    using Preferences = std::function<void(engine::PluginPreferences&)>;

    // The order of steps matters. App paths come first so logging and plugins resolve into the
    // temporary data folder. Defaults are set before prepare so a test's values override them. The
    // project file and LastOpenPath are written before App is built so it opens that project at
    // startup.
    explicit Program(const Preferences& prepare = {})
    {
        // This test-only path hook is cleared again in the destructor, so one Program's folders
        // never reach the next one.
        pluginhost::set_app_paths_for_testing(SHIPPED_DIR, data.path());
        base::setup_logging(data.filePath("logs"));
        pluginhost::EntryPoints own;
        // The English (United States) locale keeps page texts such as "Copy password" and "Off"
        // matching the literals the tests compare against.
        own.preferences = base::app_preference_callbacks(locales, &plugins, QLocale(QLocale::English, QLocale::UnitedStates));
        own.load = nodes::load_builtin_nodes;
        plugins.add(pluginhost::make_host_plugin(own, {}));
        // The front plugin is the host plugin just added, so this call is only valid after
        // plugins.add.
        engine::PluginPreferences& preferences = this->preferences();
        lui::attach_collection_page(preferences.surface(), preferences.commands());
        // No update check: it would reach out of this computer.
        set("updatecheck", model::PropertyValue::boolean(false));
        set("remoteport", model::PropertyValue::integer(port));
        set("remotepassword", model::PropertyValue::string(password));
        // prepare runs after the defaults above, so values such as a short password or the LAN
        // switch replace them.
        if (prepare)
            prepare(preferences);
        // Plugins are initialized only once their preferences hold the test values.
        plugins.initialize_all(registry);

        QFile file(data.filePath("show.luma"));
        file.open(QIODevice::WriteOnly);
        file.write(project_file);
        file.close();
        // App is handed settings_path, and this entry there points it at the project just written.
        QSettings(settings_path(), QSettings::IniFormat).setValue("LastOpenPath", file.fileName());
        // App is built last because it takes the registry, the plugins and the settings file
        // prepared above.
        app = std::make_unique<app::App>(registry, plugins, settings_path());
    }

    // The explicit reset shuts App down while logging is still running and the test paths are
    // still set. Left to member destruction, App would go only after stop_logging and the path
    // reset.
    ~Program()
    {
        app.reset();
        base::stop_logging();
        pluginhost::set_app_paths_for_testing({}, {});
    }

    // This dereferences the first plugin's preferences pointer. The constructor guarantees that
    // plugin is the host plugin.
    engine::PluginPreferences& preferences() const { return *plugins.plugins().front()->preferences; }
    void set(const char* key, model::PropertyValue value) const
    {
        // find_or_create adds the key when it is absent, so set works for keys the preferences
        // never held.
        preferences().values().find_or_create(QString::fromLatin1(key))->set(std::move(value));
    }
    QString settings_path() const { return data.filePath("settings.ini"); }
    remote::Server& server() const { return app->remote(); }
    // This uses the server's current port rather than the port member, so it stays correct after a
    // test moves the port.
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(server().port()); }
    // This dereferences the rack manager for show_id, which exists only while the project from
    // project_file is open.
    engine::RackManager& show() const { return *app->project_manager().rack_manager(show_id); }

    // Declared first, so it is destroyed last, after App has released anything it held in the
    // folder.
    QTemporaryDir data;
    quint16 port = free_port();
    locale::LocaleList locales = locale::LocaleList::read(SHIPPED_DIR "/locale.ini");
    // The registry goes before the plugins that filled it, as at the program's end.
    pluginhost::PluginList plugins;
    engine::NodeRegistry registry;
    // Declared last, so it would go first in any case. The destructor still resets it earlier for
    // the logging order.
    std::unique_ptr<app::App> app;
};

// What client.py saw, one object per line, while this process's event loop served it.
QList<QJsonObject> run_client(const QString& url, const QJsonArray& steps, const QString& origin = {})
{
    // Only the client's standard output is captured and parsed. ForwardedErrorChannel sends its
    // error output to this test's own output, where it shows up for diagnosis.
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The whole step list travels as one compact JSON argument.
    QStringList arguments{CLIENT_PY, url, QString::fromUtf8(QJsonDocument(steps).toJson(QJsonDocument::Compact))};
    if (!origin.isEmpty())
        arguments << "--origin" << origin;
    client.start(PYTHON, arguments);
    QList<QJsonObject> seen;
    // Generous: a hang guard on a loaded machine, not a speed measure.
    if (!client.waitForStarted(30000))
        return seen;
    // The server runs on this process's event loop. Polling with qWait keeps that loop turning,
    // whereas a blocking waitForFinished would starve the server and leave the client waiting
    // forever.
    QDeadlineTimer limit(90000);
    while (client.state() != QProcess::NotRunning && !limit.hasExpired())
        QTest::qWait(20);
    // On timeout the client is killed, but whatever lines it printed before that are still parsed
    // below.
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished(5000);
    }
    // Empty pieces, such as the one after the final newline, are skipped. A line that is not a
    // JSON object turns into an empty QJsonObject.
    for (const QByteArray& line : client.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            seen << QJsonDocument::fromJson(line).object();
    }
    return seen;
}

QJsonObject request(const QString& type, const QJsonObject& data = {}, int id = 1)
{
    // Default id 1. Tests that send several requests pass 2, 3, 4 and so on, to tell the responses
    // apart.
    return {{"op", "request"}, {"id", id}, {"type", type}, {"data", data}};
}

QJsonObject identify_step(const QByteArray& with = password)
{
    return {{"identify", QString::fromUtf8(with)}};
}

QJsonObject send(const QJsonObject& frame)
{
    return {{"send", frame}};
}

QJsonObject recv(int count = 1)
{
    return {{"recv", count}};
}

// The frames received, in order.
QList<QJsonObject> frames(const QList<QJsonObject>& seen)
{
    // Only received frames are kept, and other client lines (closed, burst, intruder) are dropped.
    // In an identified session index 0 is the hello and index 1 is identified, so the first
    // response sits at index 2.
    QList<QJsonObject> received;
    for (const QJsonObject& line : seen) {
        if (line.contains("recv"))
            received << line.value("recv").toObject();
    }
    return received;
}

// The data of the last response to arrive (ok or not, whole).
QJsonObject last_response(const QList<QJsonObject>& seen)
{
    const QList<QJsonObject> received = frames(seen);
    // This searches from the end. When no response arrived it returns an empty object, on which
    // value("ok") reads false and every comparison fails.
    for (auto it = received.rbegin(); it != received.rend(); ++it) {
        if (it->value("op") == "response")
            return *it;
    }
    return {};
}

// Used only as the failure message, so a failed check prints everything the client reported.
QString dump(const QList<QJsonObject>& seen)
{
    QStringList lines;
    for (const QJsonObject& line : seen)
        lines << QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    return lines.join('\n');
}

// The history entries of rack as "hop node event".
QStringList history(const engine::RackManager& rack)
{
    QStringList lines;
    // A rack with history switched off has no history object and yields an empty list, so a
    // contains check simply fails.
    if (!rack.history())
        return lines;
    for (const engine::EventHistory::Entry& entry : rack.history()->entries())
        lines << QStringLiteral("%1 %2 %3").arg(int(entry.hop)).arg(id_text(entry.node), entry.event);
    return lines;
}

// Every label of a page, one a line.
QString page_text(const lui::PageView& view)
{
    QStringList texts;
    // findChildren searches recursively, so nested labels are included in the text as well.
    for (const QLabel* label : view.widget()->findChildren<QLabel*>())
        texts << label->text();
    return texts.join('\n');
}

QAction* menu_entry(const QMainWindow& window, const QString& text)
{
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* entry : menu->menu()->actions()) {
            // Matching is on the full action text, mnemonic ampersand included, so callers pass
            // "&Undo" rather than "Undo".
            if (entry->text() == text)
                return entry;
        }
    }
    // Returns null when no menu holds the entry, and callers verify that before triggering.
    return nullptr;
}

} // namespace

// Each slot ending in _data supplies rows for the slot of the same name without the suffix. QTest
// runs that slot once per row, and every run builds a fresh Program.
class TestRemoteServer : public QObject {
    Q_OBJECT
private slots:
    void identify_data();
    void identify();
    void a_silent_client_is_closed();
    void racks_are_listed_and_shown();
    void fire_rack_reaches_the_node_with_its_values();
    void set_rack_enabled_is_one_edit();
    void set_property_is_undone_from_the_edit_menu();
    void subscriptions_deliver_events();
    void bad_input_is_answered_data();
    void bad_input_is_answered();
    void oversized_frames_and_floods();
    void loopback_unless_lan_is_allowed();
    void web_pages_need_a_listed_origin();
    void preferences_reconfigure_the_server();
    void the_general_page_tells_the_state_and_copies_the_password();
    void first_start_makes_a_password();
    void fire_from_the_command_line_data();
    void fire_from_the_command_line();
};

void TestRemoteServer::identify_data()
{
    QTest::addColumn<QJsonArray>("steps");
    QTest::addColumn<QJsonObject>("outcome");
    // The right password must yield exactly this recv line, op "identified" and nothing else.
    const QJsonObject identified{{"recv", QJsonObject{{"op", "identified"}}}};
    QTest::newRow("right password") << QJsonArray{identify_step()} << identified;
    QTest::newRow("wrong password") << QJsonArray{identify_step("correct horse")}
                                    << QJsonObject{{"closed", 4009}, {"reason", "authentication failed"}};
    // The leading recv takes the hello, so the request really is the first frame the client sends,
    // ahead of any identify.
    QTest::newRow("request first") << QJsonArray{recv(), send(request("ListRacks")), recv()}
                                   << QJsonObject{{"closed", 4007}, {"reason", "not identified"}};
    // Text that is not JSON at all before identifying closes the connection the same way as a
    // well-formed request.
    QTest::newRow("garbage first") << QJsonArray{recv(), QJsonObject{{"raw", "{nope"}}, recv()}
                                   << QJsonObject{{"closed", 4007}, {"reason", "not identified"}};
    // An identify whose auth is a number is treated as not identified, not as a failed password.
    QTest::newRow("auth not a string")
        << QJsonArray{recv(), send({{"op", "identify"}, {"auth", 42}}), recv()}
        << QJsonObject{{"closed", 4007}, {"reason", "not identified"}};
}

void TestRemoteServer::identify()
{
    QFETCH(QJsonArray, steps);
    QFETCH(QJsonObject, outcome);
    Program program;
    QVERIFY(program.server().is_listening());
    const QList<QJsonObject> seen = run_client(program.url(), steps);
    QVERIFY2(!seen.isEmpty(), "the client printed nothing");
    // The first line is the hello the server sends on connecting, before any step. It must carry a
    // salt and a challenge for identify.
    const QJsonObject hello = seen.first().value("recv").toObject();
    QCOMPARE(hello.value("op"), "hello");
    QCOMPARE(hello.value("protocol"), 1);
    QVERIFY(!hello.value("auth").toObject().value("salt").toString().isEmpty());
    QVERIFY(!hello.value("auth").toObject().value("challenge").toString().isEmpty());
    // The outcome must appear as a whole line, so both the close code and the reason text are
    // checked.
    QVERIFY2(seen.contains(outcome), qPrintable(dump(seen)));
}

void TestRemoteServer::a_silent_client_is_closed()
{
    Program program;
    // With this limit lowered, the two recv steps outwait it without identifying. The test shows
    // that the second recv then reports a close.
    program.server().set_identify_limit(300);
    const QList<QJsonObject> seen = run_client(program.url(), {recv(), recv()});
    // Exactly two lines are allowed: the hello and the close. Any other frame in between fails.
    QVERIFY2(seen.size() == 2, qPrintable(dump(seen)));
    QCOMPARE(seen[0].value("recv").toObject().value("op"), "hello");
    QCOMPARE(seen[1], (QJsonObject{{"closed", 4007}, {"reason", "not identified in time"}}));
}

void TestRemoteServer::racks_are_listed_and_shown()
{
    Program program;
    const QList<QJsonObject> seen = run_client(
        program.url(), {identify_step(), send(request("ListRacks")), recv(),
                        send(request("GetRack", {{"rack", "Show"}}, 2)), recv(),
                        send(request("GetRack", {{"rack", id_text(intro_id)}}, 3)), recv()});
    const QList<QJsonObject> received = frames(seen);
    // Five frames: hello, identified, then one response for each of the three requests.
    QVERIFY2(received.size() == 5, qPrintable(dump(seen)));

    const QJsonObject racks = received[2];
    QCOMPARE(racks.value("id"), 1);
    QVERIFY(racks.value("ok").toBool());
    // Racks come in project order. Intro reads enabled false because of disabled="true" in
    // project_file.
    QCOMPARE(racks.value("data").toObject().value("racks").toArray(),
             (QJsonArray{QJsonObject{{"id", id_text(show_id)}, {"name", "Show"}, {"enabled", true}},
                         QJsonObject{{"id", id_text(intro_id)}, {"name", "Intro"}, {"enabled", false}}}));

    const QJsonObject show = received[3].value("data").toObject();
    QCOMPARE(received[3].value("id"), 2);
    QCOMPARE(show.value("id"), id_text(show_id));
    const QJsonArray top = show.value("nodes").toArray();
    QCOMPARE(top.size(), 2);
    // The order follows the rack's node list (compare, then fork), not the order of the node
    // elements in the file, where the fork comes first.
    QCOMPARE(top[0].toObject().value("id"), id_text(compare_id));
    QCOMPARE(top[1].toObject().value("id"), id_text(fork_id));
    QCOMPARE(top[1].toObject().value("kind"), "io.ostrand.fork");
    const QJsonObject compare = top[1].toObject().value("children").toArray().at(0).toObject();
    QCOMPARE(compare.value("id"), id_text(inner_id));
    QCOMPARE(compare.value("kind"), "io.ostrand.compare");
    QVERIFY(!compare.value("name").toString().isEmpty());
    // What the node stores, under its stored keys, with JSON types.
    const QJsonObject properties = compare.value("properties").toObject();
    // The property comes back under its stored key with the stored default text.
    QCOMPARE(properties.value("!value"), "value");
    QVERIFY(properties.value("io.ostrand.compare.comparetype").isDouble());

    // The disabled, empty Intro still answers, with an empty node array.
    QCOMPARE(received[4].value("data").toObject().value("nodes").toArray(), QJsonArray());
}

void TestRemoteServer::fire_rack_reaches_the_node_with_its_values()
{
    Program program;
    // History must be on before the client fires, or no entry is recorded.
    program.show().set_history_on(true);
    const QList<QJsonObject> seen = run_client(
        program.url(),
        {identify_step(),
         send(request("FireRack", {{"rack", "Show"},
                                   {"values", QJsonObject{{"who", "tester"}, {"n", 3}, {"live", true}, {"ratio", 0.5}}}})),
         recv()});
    const QJsonObject response = last_response(seen);
    QVERIFY2(response.value("ok").toBool(), qPrintable(dump(seen)));
    // The response identifies the rack by id even though the request named it.
    QCOMPARE(response.value("data").toObject().value("rack"), id_text(show_id));
    // Received by the rack's first node, as through a forward-to-rack node; its comparison
    // does not hold, so the history says it passed nothing on.
    const QString received = QStringLiteral("%1 %2 {live: true, n: 3, ratio: 0.5, who: tester}")
                                 .arg(int(engine::EventHistory::Hop::passed_nothing_on))
                                 .arg(id_text(compare_id));
    // QTRY_ retries for a while, which allows for delivery that is still queued after the client
    // has finished.
    QTRY_VERIFY2(history(program.show()).contains(received), qPrintable(history(program.show()).join('\n')));
}

void TestRemoteServer::set_rack_enabled_is_one_edit()
{
    Program program;
    const QList<QJsonObject> seen = run_client(
        program.url(), {identify_step(), send(request("SetRackEnabled", {{"rack", "Intro"}, {"enabled", true}})),
                        recv()});
    QCOMPARE(last_response(seen).value("data").toObject().value("enabled"), true);
    QVERIFY(program.app->project().rack(intro_id)->is_enabled());
    // A single undo restores the disabled state, which shows that the remote change was recorded
    // as one command.
    program.app->commands().undo();
    QVERIFY(!program.app->project().rack(intro_id)->is_enabled());
}

void TestRemoteServer::set_property_is_undone_from_the_edit_menu()
{
    Program program;
    const auto value = [&] {
        // The lambda reads the value afresh on each call, so it reflects the state after the edit
        // and after the undo.
        return program.app->project().node(compare_id)->properties().find("!value")->value();
    };
    const QList<QJsonObject> seen = run_client(
        program.url(), {identify_step(),
                        send(request("SetProperty", {{"node", id_text(compare_id)}, {"key", "!value"}, {"value", "cheer"}})),
                        recv()});
    QVERIFY2(last_response(seen).value("ok").toBool(), qPrintable(dump(seen)));
    QCOMPARE(value(), model::PropertyValue::string("cheer"));
    QAction* undo = menu_entry(program.app->main_window(), "&Undo");
    QVERIFY(undo);
    QVERIFY(undo->isEnabled());
    // The undo goes through the menu action, the same path a user would take, rather than through
    // the command manager directly.
    undo->trigger();
    QCOMPARE(value(), model::PropertyValue::string("value"));
    // Undo turning disabled afterwards shows that opening the project left nothing undoable, so
    // the remote edit was the only entry.
    QVERIFY(!undo->isEnabled());
}

void TestRemoteServer::subscriptions_deliver_events()
{
    Program program;
    const QList<QJsonObject> seen = run_client(
        program.url(),
        {identify_step(),
         send(request("Subscribe", {{"events", QJsonArray{"Log", "RackTriggered", "ProjectChanged"}}})), recv(),
         send(request("FireRack", {{"rack", "Show"}, {"values", QJsonObject{{"who", "tester"}}}}, 2)),
         QJsonObject{{"until", "RackTriggered"}},
         send(request("SetRackEnabled", {{"rack", "Intro"}, {"enabled", true}}, 3)),
         QJsonObject{{"until", "ProjectChanged"}},
         // Another client's failed identify is logged as a warning.
         QJsonObject{{"intruder", "guess"}}, QJsonObject{{"until", "Log"}},
         send(request("Subscribe", {{"events", QJsonArray{"Sunrise"}}}, 4)), QJsonObject{{"answer", 4}}});
    const QList<QJsonObject> received = frames(seen);
    QVERIFY2(received.size() > 3, qPrintable(dump(seen)));
    // The response lists the subscribed events in the server's order, not the order requested.
    QCOMPARE(received[2].value("data").toObject().value("events"),
             (QJsonArray{"RackTriggered", "ProjectChanged", "Log"}));
    QSet<QString> events;
    for (const QJsonObject& frame : received) {
        if (frame.value("op") != "event")
            continue;
        const QString type = frame.value("type").toString();
        const QJsonObject data = frame.value("data").toObject();
        events << type;
        if (type == "RackTriggered") {
            QCOMPARE(data.value("rack"), id_text(show_id));
            QCOMPARE(data.value("name"), "Show");
            QCOMPARE(data.value("values").toObject(), (QJsonObject{{"who", "tester"}}));
        } else if (type == "Log" && data.value("level") == "warning") {
            QVERIFY2(data.value("message").toString().contains("authentication failed"),
                     qPrintable(data.value("message").toString()));
        }
    }
    QCOMPARE(events, (QSet<QString>{"RackTriggered", "ProjectChanged", "Log"}));
    // The intruder's connection closes with the same code as the wrong-password identify row.
    QVERIFY(seen.contains(QJsonObject{{"intruder", 4009}}));
    // An unknown event type is refused; the subscription stays as it was.
    const QJsonObject refused = last_response(seen);
    QCOMPARE(refused.value("id"), 4);
    // The request with id 4 names an unknown event type and is refused.
    QCOMPARE(refused.value("error").toObject().value("code"), "InvalidValue");
}

void TestRemoteServer::bad_input_is_answered_data()
{
    QTest::addColumn<QJsonObject>("step");
    // A null id means the reply carries no usable id, either because the frame could not be read
    // or because its id was not a valid kind.
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<QString>("code");
    const auto raw = [](const char* text) { return QJsonObject{{"raw", text}}; };
    QTest::newRow("malformed JSON") << raw("{\"op\": \"request\", ") << QJsonValue() << "InvalidJson";
    QTest::newRow("not an object") << raw("[1, 2]") << QJsonValue() << "InvalidJson";
    // Binary frames are answered like unreadable text.
    QTest::newRow("binary frame") << QJsonObject{{"binary", 4}} << QJsonValue() << "InvalidJson";
    QTest::newRow("unknown op") << send({{"op", "shout"}, {"id", 7}}) << QJsonValue(7) << "UnknownOp";
    // A string id is echoed back as the string "a".
    QTest::newRow("no op") << send({{"id", "a"}}) << QJsonValue("a") << "UnknownOp";
    QTest::newRow("unknown type") << send(request("Teleport", {}, 7)) << QJsonValue(7) << "UnknownType";
    // An object id is not echoed, so the reply's id is null.
    QTest::newRow("id an object") << send({{"op", "request"}, {"id", QJsonObject{}}, {"type", "ListRacks"}})
                                  << QJsonValue() << "InvalidRequest";
    QTest::newRow("type a number") << send({{"op", "request"}, {"id", 7}, {"type", 5}}) << QJsonValue(7)
                                   << "InvalidRequest";
    QTest::newRow("data an array") << send({{"op", "request"}, {"id", 7}, {"type", "ListRacks"}, {"data", QJsonArray{}}})
                                   << QJsonValue(7) << "InvalidRequest";
    // A second identify on an already identified connection is an invalid request, not a reason to
    // close.
    QTest::newRow("identify again") << send({{"op", "identify"}, {"auth", "x"}}) << QJsonValue()
                                    << "InvalidRequest";
    QTest::newRow("unknown rack") << send(request("FireRack", {{"rack", "Encore"}}, 7)) << QJsonValue(7)
                                  << "NotFound";
    // A rack given as a number is a wrong kind of value, not an unknown rack.
    QTest::newRow("rack a number") << send(request("GetRack", {{"rack", 1}}, 7)) << QJsonValue(7)
                                   << "InvalidValue";
    // Event values must be flat. An array nested inside values is refused.
    QTest::newRow("values nested")
        << send(request("FireRack", {{"rack", "Show"}, {"values", QJsonObject{{"a", QJsonArray{1}}}}}, 7))
        << QJsonValue(7) << "InvalidValue";
    QTest::newRow("values an array") << send(request("FireRack", {{"rack", "Show"}, {"values", QJsonArray{}}}, 7))
                                     << QJsonValue(7) << "InvalidValue";
    QTest::newRow("enabled a string")
        << send(request("SetRackEnabled", {{"rack", "Show"}, {"enabled", "yes"}}, 7)) << QJsonValue(7)
        << "InvalidValue";
    // The number 3 is sent for a property that holds text, so the kind mismatch is refused.
    QTest::newRow("property of another kind")
        << send(request("SetProperty", {{"node", id_text(compare_id)}, {"key", "!value"}, {"value", 3}}, 7))
        << QJsonValue(7) << "InvalidValue";
    // A key the node never stored is treated as not found rather than created.
    QTest::newRow("property never stored")
        << send(request("SetProperty", {{"node", id_text(compare_id)}, {"key", "!nothing"}, {"value", "x"}}, 7))
        << QJsonValue(7) << "NotFound";
    QTest::newRow("unknown node")
        << send(request("SetProperty", {{"node", id_text(QUuid::createUuid())}, {"key", "!value"}, {"value", "x"}}, 7))
        << QJsonValue(7) << "NotFound";
}

void TestRemoteServer::bad_input_is_answered()
{
    QFETCH(QJsonObject, step);
    QFETCH(QJsonValue, id);
    QFETCH(QString, code);
    Program program;
    const QList<QJsonObject> seen = run_client(
        program.url(), {identify_step(), step, recv(), send(request("ListRacks", {}, 8)), recv()});
    const QList<QJsonObject> received = frames(seen);
    // Four frames: hello, identified, the error reply and the ListRacks reply.
    QVERIFY2(received.size() == 4, qPrintable(dump(seen)));
    QCOMPARE(received[2].value("op"), "response");
    QCOMPARE(received[2].value("id"), id);
    QCOMPARE(received[2].value("ok"), false);
    QCOMPARE(received[2].value("error").toObject().value("code"), code);
    // Every error carries a non-empty message besides its code.
    QVERIFY(!received[2].value("error").toObject().value("message").toString().isEmpty());
    // The connection stays.
    QCOMPARE(received[3].value("id"), 8);
    QCOMPARE(received[3].value("ok"), true);
    // None of the refused requests enabled Intro.
    QCOMPARE(program.app->project().rack(intro_id)->is_enabled(), false);
}

void TestRemoteServer::oversized_frames_and_floods()
{
    Program program;
    const QList<QJsonObject> big = run_client(
        program.url(), {identify_step(), QJsonObject{{"big", int(remote::Server::max_message_size) + 1}}, recv()});
    QVERIFY2(big.last().value("closed") == 1009, qPrintable(dump(big)));

    // Sent without waiting, far more than the limit; every request gets an answer.
    const QList<QJsonObject> flood = run_client(
        program.url(), {identify_step(), QJsonObject{{"burst", 300}, {"request", request("ListRacks")}}});
    const QJsonObject tally = flood.last().value("burst").toObject();
    QVERIFY2(tally.value("limited").toInt() > 0, qPrintable(dump(flood)));
    // Every request is answered one way or the other, for example 120 ok plus 180 limited makes
    // 300.
    QCOMPARE(tally.value("ok").toInt() + tally.value("limited").toInt(), 300);
    QVERIFY(tally.value("ok").toInt() >= 100);
}

void TestRemoteServer::loopback_unless_lan_is_allowed()
{
    {
        // Each Program lives in its own block, so it is torn down, ports and test paths included,
        // before the next one starts.
        Program program;
        QCOMPARE(program.server().address(), QHostAddress(QHostAddress::LocalHost));
        QVERIFY(program.server().address().isLoopback());
    }
    {
        Program program([](engine::PluginPreferences& preferences) {
            preferences.values().find_or_create("remoteallowlan")->set(model::PropertyValue::boolean(true));
        });
        // With the LAN switch on, the server binds every address. The test still reaches it
        // through the loopback url.
        QCOMPARE(program.server().address(), QHostAddress(QHostAddress::Any));
        // Reached here through the loopback address only.
        const QList<QJsonObject> seen = run_client(program.url(), {identify_step()});
        QVERIFY2(seen.contains(QJsonObject{{"recv", QJsonObject{{"op", "identified"}}}}), qPrintable(dump(seen)));
    }
    {
        Program program([](engine::PluginPreferences& preferences) {
            preferences.values().find_or_create("remoteallowlan")->set(model::PropertyValue::boolean(true));
            preferences.values().find_or_create("remotepassword")->set(model::PropertyValue::string("short"));
        });
        // The five-character "short" fails the at-least-8 rule once other computers are allowed,
        // so the server does not listen and reports why.
        QVERIFY(!program.server().is_listening());
        QVERIFY(program.server().problem().contains("at least 8 characters"));
    }
}

void TestRemoteServer::web_pages_need_a_listed_origin()
{
    Program program([](engine::PluginPreferences& preferences) {
        // The entries are comma separated, and the first carries a trailing slash that the origin
        // the client sends lacks.
        preferences.values().find_or_create("remoteorigins")->set(
            model::PropertyValue::string("https://deck.example/, http://localhost:8080"));
    });
    const QList<QJsonObject> refused = run_client(program.url(), {identify_step()}, "https://evil.example");
    // An unlisted origin is rejected during the handshake with HTTP 403, so the client prints that
    // single line and never sees a hello.
    QCOMPARE(refused, (QList<QJsonObject>{QJsonObject{{"refused", 403}}}));
    for (const char* origin : {"https://deck.example", "http://localhost:8080"}) {
        const QList<QJsonObject> seen = run_client(program.url(), {identify_step()}, origin);
        QVERIFY2(seen.contains(QJsonObject{{"recv", QJsonObject{{"op", "identified"}}}}), qPrintable(dump(seen)));
    }
}

void TestRemoteServer::preferences_reconfigure_the_server()
{
    Program program;
    engine::PluginPreferences& preferences = program.preferences();
    auto& commands = preferences.commands();
    const auto edit = [&](const char* key, model::PropertyValue value) {
        // The change goes through the preferences command and then save, the same way an edit on
        // the page is applied.
        commands.execute(commands.property_command(key, std::move(value)));
        preferences.save();
    };
    // The spy counts state_changed, so a port move can be checked to produce exactly one change.
    QSignalSpy changes(&program.server(), &remote::Server::state_changed);

    const quint16 moved = free_port();
    // The new port comes from free_port, so it differs from the one in use.
    edit("remoteport", model::PropertyValue::integer(moved));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(program.server().port(), moved);

    // An empty password is refused: the last one stays, on the page and in the server.
    edit("remotepassword", model::PropertyValue::string(""));
    QCOMPARE(preferences.values().find("remotepassword")->value(), model::PropertyValue::string(password));
    // The empty password is refused in both places: the preferences value and the config the
    // server reads.
    QCOMPARE(base::ConfigManager::instance().remote().password, password);
    // Identifying with the old password still works, so the server kept it.
    const QList<QJsonObject> seen = run_client(program.url(), {identify_step()});
    QVERIFY2(seen.contains(QJsonObject{{"recv", QJsonObject{{"op", "identified"}}}}), qPrintable(dump(seen)));

    edit("remoteenabled", model::PropertyValue::boolean(false));
    QVERIFY(!program.server().is_listening());
    // Being switched off is not a problem, so no problem text is reported.
    QVERIFY(program.server().problem().isEmpty());
}

void TestRemoteServer::the_general_page_tells_the_state_and_copies_the_password()
{
    Program program;
    const lui::PageView view = lui::show_page(program.preferences().surface());
    QVERIFY(view.widget());
    // The page shows the initial port, and QTRY_ waits for it to update.
    const QString listening = QStringLiteral("Listening at ws://127.0.0.1:%1").arg(program.port);
    QTRY_VERIFY2(page_text(view).contains(listening), qPrintable(page_text(view)));

    QPushButton* copy = nullptr;
    for (QPushButton* button : view.widget()->findChildren<QPushButton*>()) {
        if (button->text() == "Copy password")
            copy = button;
    }
    QVERIFY(copy);
    // The clipboard is cleared first, so a password left over from an earlier run cannot pass the
    // check.
    QGuiApplication::clipboard()->clear();
    copy->click();
    QTRY_COMPARE(QGuiApplication::clipboard()->text().toUtf8(), password);

    auto& commands = program.preferences().commands();
    commands.execute(commands.property_command("remoteallowlan", model::PropertyValue::boolean(true)));
    program.preferences().save();
    QCOMPARE(program.server().address(), QHostAddress(QHostAddress::Any));
    // A password too short for other computers stops the server listening on them.
    commands.execute(commands.property_command("remotepassword", model::PropertyValue::string("short")));
    program.preferences().save();
    QVERIFY(!program.server().is_listening());
    // The page shows the same reason the server reports for not listening.
    QTRY_VERIFY2(page_text(view).contains("Not listening: accepting other computers needs a password of at least 8 characters."),
                 qPrintable(page_text(view)));
    commands.execute(commands.property_command("remoteenabled", model::PropertyValue::boolean(false)));
    program.preferences().save();
    // The text is split into lines, so "Off" must be a whole label rather than part of a longer
    // text.
    QTRY_VERIFY2(page_text(view).split('\n').contains("Off"), qPrintable(page_text(view)));
}

void TestRemoteServer::first_start_makes_a_password()
{
    // A new process: nothing confirmed yet.
    base::ConfigManager::instance().set_remote({});
    {
        Program program([](engine::PluginPreferences& preferences) {
            preferences.values().find_or_create("remotepassword")->set(model::PropertyValue::string(""));
        });
        const QByteArray made = base::ConfigManager::instance().remote().password;
        // An empty password on first start is replaced by a generated one of 24 bytes.
        QCOMPARE(made.size(), 24);
        QVERIFY(program.server().is_listening());
        // A generated password does not widen the bind; the server stays on loopback.
        QCOMPARE(program.server().address(), QHostAddress(QHostAddress::LocalHost));
        // Written out at once, to the owner's eyes only.
        const QString path = program.preferences().path();
        QTRY_VERIFY(QFile::exists(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(made));
        // The user bits are masked out, leaving only the owner bits, which must be exactly read
        // and write: no execute, and no group or other access.
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }
}

void TestRemoteServer::fire_from_the_command_line_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("output");
    // Arguments after the rack name are key=value pairs that become the fired values.
    QTest::newRow("fired") << true << QStringList{"Show", "who=shell", "n=2"} << 0 << "Fired rack \"Show\"";
    QTest::newRow("by id") << true << QStringList{id_text(show_id)} << 0 << "Fired rack";
    QTest::newRow("unknown rack") << true << QStringList{"Encore"} << 1 << "no rack \"Encore\"";
    // An argument without "=" makes the command print its usage and exit with 1.
    QTest::newRow("not key=value") << true << QStringList{"Show", "loose"} << 1 << "usage:";
    // In the no-instance row nothing serves the socket, so the second process reports that the
    // program is not running.
    QTest::newRow("no instance") << false << QStringList{"Show"} << 1 << "Lumawell is not running";
}

void TestRemoteServer::fire_from_the_command_line()
{
    QFETCH(bool, running);
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, output);
    QTemporaryDir home;
    Program program;
    program.show().set_history_on(true);
    // The second process finds its data folder, and so the socket, from these.
    const QProcessEnvironment environment = test::windowless_environment(home);
    QDir().mkpath(home.filePath("run"));
    // The runtime directory is set only while the instance is built, so its socket lands under
    // home/run. It is cleared right after, so it does not reach later tests in this process.
    qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
    app::SingleInstance instance(home.filePath("share/Lumawell"));
    qunsetenv("XDG_RUNTIME_DIR");
    if (running) {
        // hand_over returning false means no other instance took the request, so this process
        // serves the socket and hands fire requests to its server.
        QVERIFY(!instance.hand_over());
        instance.serve(program.server());
    }

    QProcess fire;
    fire.setProcessEnvironment(environment);
    // The second process runs the program binary with --fire and the row's arguments, in the
    // environment built from home.
    fire.start(LUMAWELL, QStringList{"--fire"} + arguments);
    QVERIFY(fire.waitForStarted(30000));
    QDeadlineTimer limit(60000);
    while (fire.state() != QProcess::NotRunning && !limit.hasExpired())
        QTest::qWait(20);
    // The exit must be normal rather than a crash, whatever the exit code.
    QCOMPARE(fire.exitStatus(), QProcess::NormalExit);
    // Both streams are read together, since the expected text may come on either one.
    const QString said = QString::fromUtf8(fire.readAllStandardOutput() + fire.readAllStandardError());
    QVERIFY2(said.contains(output), qPrintable(said));
    QCOMPARE(fire.exitCode(), exit_code);
    // Only a successful fire that passed values leaves a history line to check. The by-id row
    // passes no values and skips this.
    if (exit_code == 0 && arguments.size() > 1) {
        const QString received = QStringLiteral("%1 %2 {n: 2, who: shell}")
                                     .arg(int(engine::EventHistory::Hop::passed_nothing_on))
                                     .arg(id_text(compare_id));
        QTRY_VERIFY2(history(program.show()).contains(received), qPrintable(history(program.show()).join('\n')));
    }
    // It never listens: no socket is left where the instance would be.
    if (!running)
        QVERIFY(!QFileInfo::exists(instance.socket_path()));
}

// QTEST_MAIN builds the application object that the windows and the clipboard need, then runs
// every slot in declaration order.
QTEST_MAIN(TestRemoteServer)
#include "tst_remote_server.moc"
