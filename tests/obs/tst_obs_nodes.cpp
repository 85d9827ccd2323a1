// The OBS plugin loaded by the host's loader into racks, against a test obs-websocket
// server on 127.0.0.1: what each node kind sends or fires, references that follow OBS's
// renames and survive saving while OBS is away, the pickers, the status line, the
// preferences page and the migrations of retired kinds.
#include "obs_rig.h"
#include "support/log_capture.h"
#include "support/obs_server.h"

#include "engine/node_manager.h"
#include "model/node.h"
#include "model/property_collection.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

using namespace luma;
using test::NodeRig;
using test::ObsServer;

namespace {

// Prefix of every node kind id in this plugin; rows name only the part after it.
const QString kind = QStringLiteral("io.ostrand.obs.");

void fill(ObsServer& server)
{
    // Unlike the client test, Scene B also holds Color as item 1, so an item id alone does not
    // name a scene.
    server.scenes = {{"Scene A", {{"Color", 1}, {"Media", 2}}}, {"Scene B", {{"Color", 1}}}};
    server.inputs = {"Color", "Media"};
    server.program_scene = "Scene A";
}

QStringList string_properties(const NodeRig& rig, const QString& node)
{
    QStringList found;
    // The snapshot holds the node's saved properties; walking key_order keeps the result in their
    // order.
    const auto saved = rig.manager(node).snapshot();
    for (const QString& key : saved->key_order()) {
        const model::PropertyValue& value = saved->find(key)->value();
        // Only string values are listed, as key=value, for example "!scene=Scene B"; ints and
        // other kinds are left out.
        if (value.kind() == model::ValueKind::String)
            found << key + '=' + QString::fromUtf8(value.as_string());
    }
    return found;
}

// Waits until the plugin's client is identified and has OBS's scenes (a node's picker lists
// them).
bool obs_loaded(const NodeRig& rig, const QString& node)
{
    // The picker lists Scene B only after OBS's scene list has reached the client, so this also
    // proves the client is identified.
    return NodeRig::wait_for([&] { return test::picker_items(rig, node).contains("Scene B"); });
}

// Waits until OBS has been asked for both scenes' items and the client has had time to read
// the answers: the server sees the requests before the client holds the items.
bool scene_items_loaded(const ObsServer& server)
{
    // fill gives two scenes, so two GetSceneItemList requests mean both were asked for.
    if (!NodeRig::wait_for([&] { return server.request_types().count("GetSceneItemList") == 2; }))
        return false;
    // The server records a request before the client has read its answer, so 200 ms lets the
    // answers land.
    QTest::qWait(200);
    return true;
}

quint16 free_port()
{
    // Listening on port 0 lets the system pick a free port; the server closes when probe goes out
    // of scope, leaving the port free but known.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

QStringList requests_after(const ObsServer& server, qsizetype first)
{
    QStringList texts;
    for (qsizetype i = first; i < server.requests.size(); ++i) {
        const QJsonObject request = server.requests[i];
        // QJsonObject keeps its keys sorted, so the compact text lists them alphabetically, as in
        // {"sceneItemEnabled":true,"sceneItemId":2,"sceneName":"Scene A"}.
        texts << request.value("requestType").toString() + ' ' +
                     QJsonDocument(request.value("requestData").toObject()).toJson(QJsonDocument::Compact);
    }
    return texts;
}

} // namespace

// Each test loads the plugin into racks built by NodeRig and drives them through a test server.
class TestObsNodes : public QObject {
    Q_OBJECT
private slots:
    void actions_send_their_requests_data();
    void actions_send_their_requests();
    void actions_of_one_event_go_out_as_one_batch();
    void scene_renamed_in_obs_renames_bound_nodes();
    void project_saved_while_obs_is_away_resolves_when_it_connects();
    void free_form_reference_is_saved_and_loaded();
    void pickers_list_obs_entries_in_obs_order();
    void scene_entered_and_left_fire();
    void filter_and_operator_follow_the_program_scene();
    void output_sources_fire_on_state_changes();
    void names_with_a_slash_survive_reloads();
    void migrations_data();
    void migrations();
    void status_line_and_preferences_follow_the_client();
    void refused_password_is_not_saved();
    void last_node_gone_keeps_the_address_connected();
    void wrong_address_and_old_obs_are_said_on_the_pages();
};

void TestObsNodes::actions_send_their_requests_data()
{
    QTest::addColumn<QString>("node_kind");
    QTest::addColumn<QList<QStringList>>("properties");
    QTest::addColumn<QStringList>("requests");

    // Each property is a key, a type and a value; a "!" key holds a reference by name.
    QTest::newRow("go to scene") << "gotoscene" << QList<QStringList>{{"!scene", "string", "Scene B"}}
        << QStringList{R"(SetCurrentProgramScene {"sceneName":"Scene B"})"};
    // The value "*" selects the expression in "!scene.expr", whose {n} is filled from the posted
    // event: n=B gives "Scene B".
    QTest::newRow("go to scene by expression") << "gotoscene"
        << QList<QStringList>{{"!scene", "string", "*"}, {"!scene.expr", "string", "Scene {n}"}}
        << QStringList{R"(SetCurrentProgramScene {"sceneName":"Scene B"})"};
    // With no scene chosen nothing is sent, yet the after node still receives the event.
    QTest::newRow("go to no scene") << "gotoscene" << QList<QStringList>{} << QStringList{};
    QTest::newRow("show source") << "showsource"
        << QList<QStringList>{{"!scene", "string", "Scene A"}, {"!source", "string", "Media"}}
        << QStringList{R"(SetSceneItemEnabled {"sceneItemEnabled":true,"sceneItemId":2,"sceneName":"Scene A"})"};
    // Both references come from expressions; Color in Scene B is item 1, so that id is sent with
    // Scene B's name.
    QTest::newRow("hide source by expressions") << "hidesource"
        << QList<QStringList>{{"!scene", "string", "*"}, {"!scene.expr", "string", "Scene {n}"},
                              {"!source", "string", "*"}, {"!source.expr", "string", "Color"}}
        << QStringList{R"(SetSceneItemEnabled {"sceneItemEnabled":false,"sceneItemId":1,"sceneName":"Scene B"})"};
    // Media is not an item of Scene B, so no request goes out.
    QTest::newRow("hide source not in the scene") << "hidesource"
        << QList<QStringList>{{"!scene", "string", "Scene B"}, {"!source", "string", "Media"}}
        << QStringList{};
    QTest::newRow("mute") << "mutesource" << QList<QStringList>{{"!source", "string", "Media"}}
        << QStringList{R"(SetInputMute {"inputMuted":true,"inputName":"Media"})"};
    // {input} becomes Mic, which OBS never listed, and the request is sent anyway under that name.
    QTest::newRow("unmute by expression") << "unmutesource"
        << QList<QStringList>{{"!source", "string", "*"}, {"!source.expr", "string", "{input}"}}
        << QStringList{R"(SetInputMute {"inputMuted":false,"inputName":"Mic"})"};
    QTest::newRow("restart media") << "restartmedia" << QList<QStringList>{{"!source", "string", "Media"}}
        << QStringList{R"(TriggerMediaInputAction {"inputName":"Media","mediaAction":"OBS_WEBSOCKET_MEDIA_INPUT_ACTION_RESTART"})"};
    QTest::newRow("previous media") << "previousmedia" << QList<QStringList>{{"!source", "string", "Media"}}
        << QStringList{R"(TriggerMediaInputAction {"inputName":"Media","mediaAction":"OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PREVIOUS"})"};
    QTest::newRow("stop streaming") << "stopstreaming" << QList<QStringList>{} << QStringList{"StopStream {}"};
}

void TestObsNodes::actions_send_their_requests()
{
    QFETCH(QString, node_kind);
    QFETCH(QList<QStringList>, properties);
    QFETCH(QStringList, requests);

    ObsServer server;
    fill(server);
    // The Probe rack's node serves only for its scene picker, which obs_loaded watches.
    NodeRig rig({{"R", {{"a", kind + node_kind, properties}, {"after", "test.pass"}}},
                 {"Probe", {{"p", kind + "gotoscene"}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "p"));
    QVERIFY(scene_items_loaded(server));
    // Requests counted from here are only the ones the posted event causes.
    const qsizetype before = server.requests.size();

    // The event carries n=B and input=Mic for the rows' expressions.
    rig.post("R", "1", {{"n", "B"}, {"input", "Mic"}});
    // Without a target the event still goes on.
    QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
    // Gives any request sent after the event has passed time to reach the server.
    QTest::qWait(50);
    QCOMPARE(requests_after(server, before), requests);
}

void TestObsNodes::actions_of_one_event_go_out_as_one_batch()
{
    ObsServer server;
    fill(server);
    NodeRig rig({{"R1", {{"go", kind + "gotoscene", {{"!scene", "string", "Scene B"}}}, {"after", "test.pass"}}},
                 {"R2", {{"mute", kind + "mutesource", {{"!source", "string", "Media"}}}}},
                 {"R3", {{"rec", kind + "startrecording"}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "go"));
    QVERIFY(scene_items_loaded(server));
    server.messages.clear();

    // Three racks act on one pass of the event loop (a hotkey that starts them all).
    rig.post("R1", "1");
    rig.post("R2", "1");
    rig.post("R3", "1");
    // Only R1 has an after node, so one log line means the event went through.
    QVERIFY(NodeRig::wait_for([&] { return !server.messages.isEmpty() && rig.log.size() == 1; }));
    QTest::qWait(50);
    // Still one message after the extra wait: nothing followed the batch.
    QCOMPARE(server.messages.size(), 1);
    QCOMPARE(server.messages[0].value("requestId").toString(), QString(""));
    QCOMPARE(server.request_types().mid(server.requests.size() - 3),
             QStringList({"SetCurrentProgramScene", "SetInputMute", "StartRecord"}));
}

void TestObsNodes::scene_renamed_in_obs_renames_bound_nodes()
{
    ObsServer server;
    fill(server);
    NodeRig rig({{"R", {{"go", kind + "gotoscene", {{"!scene", "string", "Scene A"}}},
                        {"if", kind + "ifsceneactive", {{"!scene", "string", "Scene A"}}}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "go"));
    // The node's name includes the chosen scene, so renames can be seen in it.
    QCOMPARE(rig.node_name("go"), QString(R"(Go to scene "Scene A")"));

    server.rename_scene("Scene A", "Intro");
    // The rename reaches the nodes bound to Scene A through the model's stable id.
    QVERIFY(NodeRig::wait_for([&] { return rig.node_name("go") == R"(Go to scene "Intro")"; }));
    QVERIFY(NodeRig::wait_for([&] { return rig.node_name("if") == R"(If scene "Intro" is active)"; }));
    QCOMPARE(test::picker_choice(rig, "go"), QString("Intro"));
    // The saved property follows the rename, so a reload finds the new name.
    QVERIFY(string_properties(rig, "go").contains("!scene=Intro"));
    QVERIFY(string_properties(rig, "if").contains("!scene=Intro"));
}

void TestObsNodes::project_saved_while_obs_is_away_resolves_when_it_connects()
{
    // Nothing listens on this port yet, so the rig starts with OBS away.
    const quint16 port = free_port();
    NodeRig rig({{"R", {{"go", kind + "gotoscene", {{"!scene", "string", "Scene B"}}},
                        {"show", kind + "showsource",
                         {{"!scene", "string", "Scene A"}, {"!source", "string", "Media"}}}}}},
                test::obs_plugin("127.0.0.1:" + QByteArray::number(port)));
    QCOMPARE(rig.node_name("go"), QString(R"(Go to scene "Scene B")"));
    // A stored name OBS has not reported is shown with "(not in OBS)".
    QCOMPARE(test::picker_choice(rig, "go"), QString("Scene B (not in OBS)"));
    // Nothing listens yet: the node page and the preferences say so, and that it retries.
    const QString unreachable = QString("Cannot reach OBS at 127.0.0.1:%1 (connection refused). Retrying every 2 s.").arg(port);
    QVERIFY2(NodeRig::wait_for([&] { return rig.labels("go").contains(unreachable); }),
             qPrintable(rig.labels("go").join('|')));
    // The failure text replaces the connecting text rather than sitting beside it.
    QVERIFY(!rig.labels("go").contains("Connecting to OBS…"));
    QCOMPARE(test::obs_preference_labels(rig).value(0), unreachable);
    QVERIFY(string_properties(rig, "go").contains("!scene=Scene B"));
    QVERIFY(string_properties(rig, "show").contains("!source=Media"));

    // OBS comes up; the client's next attempt finds it.
    ObsServer server({}, port);
    fill(server);
    // 5 s covers the 2 s retry interval plus loading.
    QVERIFY(NodeRig::wait_for([&] { return test::picker_choice(rig, "go") == "Scene B"; }, 5000));
    // The stored name and OBS's scene are one entry, not two.
    QCOMPARE(test::picker_items(rig, "go").count("Scene B"), 1);
    QVERIFY(!rig.labels("go").contains("Connecting to OBS…"));
    QVERIFY(!rig.labels("go").contains(unreachable));
    QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
    QVERIFY(scene_items_loaded(server));
    // One event drives both nodes; the show node's item id is looked up only now that OBS has
    // reported Scene A's items.
    rig.post("R", "1");
    QVERIFY(NodeRig::wait_for([&] { return server.request_types().contains("SetSceneItemEnabled"); }));
    QCOMPARE(server.program_scene, QString("Scene B"));
    // Media is item 2 in Scene A, resolved after the connection.
    QCOMPARE(server.requests.last().value("requestData").toObject().value("sceneItemId").toInt(), 2);
}

void TestObsNodes::free_form_reference_is_saved_and_loaded()
{
    ObsServer server;
    fill(server);
    // "*" makes the scene come from the expression, which is kept as text and filled per event.
    NodeRig rig({{"R", {{"go", kind + "gotoscene",
                         {{"!scene", "string", "*"}, {"!scene.expr", "string", "{target}"}}}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "go"));
    // The picker shows the free-form choice, and the node name shows the raw template.
    QCOMPARE(test::picker_choice(rig, "go"), QString("Scene by name…"));
    QCOMPARE(rig.node_name("go"), QString(R"(Go to scene "{target}")"));
    const QStringList saved = string_properties(rig, "go");
    QVERIFY2(saved.contains("!scene=*") && saved.contains("!scene.expr={target}"), qPrintable(saved.join(' ')));
    // The free-form choice adds a line edit to the node's page for the expression.
    QVERIFY(rig.page("go")->findChild<QLineEdit*>());
}

void TestObsNodes::pickers_list_obs_entries_in_obs_order()
{
    ObsServer server;
    fill(server);
    NodeRig rig({{"R", {{"go", kind + "gotoscene", {{"!scene", "string", "Old scene"}}},
                        {"in", kind + "sceneentered"},
                        {"mute", kind + "mutesource", {{"!source", "string", "Media"}}},
                        {"show", kind + "showsource", {{"!source", "string", "Gone"}}}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "in"));
    // Fixed choices come first, then OBS's scenes in OBS's order, then stored names OBS does not
    // have.
    QCOMPARE(test::picker_items(rig, "go"),
             QStringList({"Scene by name…", "(none)", "Scene A", "Scene B", "Old scene (not in OBS)"}));
    QCOMPARE(test::picker_choice(rig, "go"), QString("Old scene (not in OBS)"));
    // The entered-scene node offers "(any scene)" where actions offer "(none)", and its empty
    // reference means any scene.
    QCOMPARE(test::picker_items(rig, "in"), QStringList({"Scene by name…", "(any scene)", "Scene A", "Scene B"}));
    QCOMPARE(rig.node_name("in"), QString("On any scene entered"));
    // The source picker fills only when the input list arrives, after the scenes, so it is waited
    // for.
    QVERIFY(NodeRig::wait_for([&] { return test::picker_items(rig, "mute").size() == 4; }));
    QCOMPARE(test::picker_items(rig, "mute"), QStringList({"Source by name…", "(none)", "Color", "Media"}));
    QCOMPARE(test::picker_choice(rig, "mute"), QString("Media"));
    QVERIFY(rig.labels("mute").contains("Input"));
    QCOMPARE(test::picker_items(rig, "show", 1),
             QStringList({"Source by name…", "(none)", "Color", "Media", "Gone (not in OBS)"}));
    // The node name reads none chosen although a source named Gone is stored.
    QCOMPARE(rig.node_name("show"), QString("Show source (none chosen)"));
}

void TestObsNodes::scene_entered_and_left_fire()
{
    ObsServer server;
    fill(server);
    // The fourth element links each node's output to a test.pass node whose name shows up in the
    // log.
    NodeRig rig({{"R", {{"in", kind + "sceneentered", {{"!scene", "string", "Scene B"}}, {{"p_in", "test.pass"}}},
                        {"out", kind + "sceneleft", {{"!scene", "string", "Scene B"}}, {{"p_out", "test.pass"}}},
                        {"any", kind + "sceneentered", {}, {{"p_any", "test.pass"}}},
                        {"expr", kind + "sceneleft", {{"!scene", "string", "*"}, {"!scene.expr", "string", "Scene A"}},
                         {{"p_expr", "test.pass"}}}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "in"));
    QCOMPARE(rig.node_name("in"), QString(R"(On scene "Scene B" entered)"));
    // Learning the program scene at connection is the first change.
    QVERIFY(NodeRig::wait_for([&] { return rig.log == QStringList({"p_any:event:"}); }));
    QCOMPARE(rig.last_keys.value("p_any"), QStringList({"left scene=", "entered scene=Scene A"}));
    rig.log.clear();

    server.send_event("CurrentProgramSceneChanged", {{"sceneName", "Scene B"}});
    QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 3; }));
    QTest::qWait(50);
    // Entering B fires in and any, and expr fires because Scene A was left; the log follows the
    // nodes' order in the rack.
    QCOMPARE(rig.log, QStringList({"p_in:event:", "p_any:event:", "p_expr:event:"}));
    QCOMPARE(rig.last_keys.value("p_in"), QStringList({"left scene=Scene A", "entered scene=Scene B"}));
    rig.log.clear();

    server.send_event("CurrentProgramSceneChanged", {{"sceneName", "Scene A"}});
    QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 2; }));
    QTest::qWait(50);
    // Returning to A fires out for leaving B and any for entering A; expr stays quiet since A was
    // not left.
    QCOMPARE(rig.log, QStringList({"p_out:event:", "p_any:event:"}));
    QCOMPARE(rig.last_keys.value("p_out"), QStringList({"left scene=Scene B", "entered scene=Scene A"}));
}

void TestObsNodes::filter_and_operator_follow_the_program_scene()
{
    ObsServer server;
    fill(server);
    NodeRig rig({{"Get", {{"get", kind + "getcurrentscene"}, {"after", "test.pass"}}},
                 {"If", {{"if", kind + "ifsceneactive", {{"!scene", "string", "Scene B"}}, {{"p", "test.pass"}}}}},
                 {"None", {{"none", kind + "ifsceneactive", {}, {{"p_none", "test.pass"}}}}},
                 {"Watch", {{"any", kind + "sceneentered", {}, {{"w", "test.pass"}}}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "if"));
    // The name shows the key that receives the scene, scene.
    QCOMPARE(rig.node_name("get"), QString(R"(Get current scene into "scene")"));
    QCOMPARE(rig.node_name("none"), QString("If scene is active (none chosen)"));
    // The watch node's first event shows the program scene is known before the racks are posted.
    QVERIFY(NodeRig::wait_for([&] { return rig.log.contains("w:event:"); }));
    rig.log.clear();

    // All three racks get the same event id in one loop; only Get passes it on to after.
    for (const char* rack : {"Get", "If", "None"})
        rig.post(rack, "1");
    QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
    QTest::qWait(50);
    QCOMPARE(rig.log, QStringList({"after:event:1"}));
    // getcurrentscene adds scene=Scene A to the event's keys, next to its id.
    QCOMPARE(rig.last_keys.value("after"), QStringList({"id=1", "scene=Scene A"}));

    server.send_event("CurrentProgramSceneChanged", {{"sceneName", "Scene B"}});
    QVERIFY(NodeRig::wait_for([&] { return rig.log.contains("w:event:"); }));
    rig.log.clear();
    for (const char* rack : {"Get", "If", "None"})
        rig.post(rack, "2");
    QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 2; }));
    QTest::qWait(50);
    // Now that Scene B is on program the If rack passes too; the None rack, with no scene chosen,
    // still blocks.
    QCOMPARE(rig.log, QStringList({"after:event:2", "p:event:2"}));
    QCOMPARE(rig.last_keys.value("after"), QStringList({"id=2", "scene=Scene B"}));
}

void TestObsNodes::output_sources_fire_on_state_changes()
{
    ObsServer server;
    fill(server);
    NodeRig rig({{"R", {{"rec_on", kind + "onrecordingstarted", {}, {{"a", "test.pass"}}},
                        {"rec_off", kind + "onrecordingstopped", {}, {{"b", "test.pass"}}},
                        {"live", kind + "onstreamstarted", {}, {{"c", "test.pass"}}},
                        {"off_air", kind + "onstreamstopped", {}, {{"d", "test.pass"}}},
                        {"probe", kind + "gotoscene"}}}},
                test::obs_plugin(server.url()));
    QVERIFY(obs_loaded(rig, "probe"));
    // outputActive and outputState both change between these states; the node kinds fire on the
    // state changes the log below records.
    const QJsonObject starting{{"outputActive", false}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STARTING"}};
    const QJsonObject started{{"outputActive", true}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STARTED"}};
    const QJsonObject stopped{{"outputActive", false}, {"outputState", "OBS_WEBSOCKET_OUTPUT_STOPPED"}};

    server.send_event("RecordStateChanged", starting);
    server.send_event("RecordStateChanged", started);
    server.send_event("StreamStateChanged", starting);
    server.send_event("RecordStateChanged", stopped);
    server.send_event("StreamStateChanged", stopped);
    // Stopping what is stopped already changes nothing.
    server.send_event("StreamStateChanged", stopped);
    QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 4; }));
    QTest::qWait(50);
    // The stream-started node fires on the only stream event before the recording stops, a
    // STARTING one, so starting counts as started; the repeated STOPPED fires nothing.
    QCOMPARE(rig.log, QStringList({"a:event:", "c:event:", "b:event:", "d:event:"}));
    QCOMPARE(rig.node_name("rec_on"), QString("On recording started"));
    // No status label while connected.
    QCOMPARE(rig.labels("rec_on"), QStringList());
}

void TestObsNodes::names_with_a_slash_survive_reloads()
{
    ObsServer server;
    server.inputs = {"Mic/Aux"};
    NodeRig rig({{"R", {{"new", kind + "mutesource", {{"!source", "string", "Mic/Aux"}}},
                        {"old", kind + "mutesource", {{"source", "string", "Scene/Mic/Aux"}}},
                        {"old_id", kind + "playmedia", {{"source", "int", "7"}}}}}},
                test::obs_plugin(server.url()));
    QVERIFY(string_properties(rig, "new").contains("!source=Mic/Aux"));
    QVERIFY(string_properties(rig, "old").contains("!source=Mic/Aux"));
    QVERIFY(string_properties(rig, "old_id").contains("!source=(unknown)"));
    QVERIFY(NodeRig::wait_for([&] { return test::picker_choice(rig, "new") == "Mic/Aux"; }));
    // The migrated node resolves to OBS's input with the slash in its name.
    QCOMPARE(test::picker_choice(rig, "old"), QString("Mic/Aux"));
}

void TestObsNodes::migrations_data()
{
    // Keys as a project file holds them: the node's own ones without its kind id.
    QTest::addColumn<QString>("retired");
    QTest::addColumn<QList<QStringList>>("properties");
    QTest::addColumn<QString>("successor");
    QTest::addColumn<QStringList>("saved");

    QTest::newRow("reset source") << "resetsource"
        << QList<QStringList>{{"source", "string", "Scene A/Media"}}
        << "restartmedia" << QStringList{"!source=Media"};
    // Mode 0 maps to mute and mode 1 to unmute; the numeric source id loads as (unknown).
    QTest::newRow("mute mode 0") << "muteunmutesource"
        << QList<QStringList>{{"source", "int", "3"}, {"mode", "int", "0"}}
        << "mutesource" << QStringList{"!source=(unknown)"};
    QTest::newRow("unmute mode 1") << "muteunmutesource"
        << QList<QStringList>{{"source", "string", "Media"}, {"mode", "int", "1"}}
        << "unmutesource" << QStringList{"!source=Media"};
    // The scene part of the old source path is dropped, and mode 1 picks hide.
    QTest::newRow("hide mode 1") << "showhidesource"
        << QList<QStringList>{{"scene", "string", "Scene B"}, {"source", "string", "Scene B/Color"},
                              {"mode", "int", "1"}}
        << "hidesource" << QStringList{"!scene=Scene B", "!source=Color"};
    // Without a mode the show kind is chosen.
    QTest::newRow("show without a mode") << "showhidesource"
        << QList<QStringList>{{"scene", "string", "Scene B"}} << "showsource" << QStringList{"!scene=Scene B"};
    // These kinds keep their mode under the full key, prefix included, and mode 1 means stop, 0
    // start.
    QTest::newRow("stop recording") << "startstoprecording"
        << QList<QStringList>{{kind + "showhidesource.mode", "int", "1"}} << "stoprecording" << QStringList{};
    QTest::newRow("start streaming") << "startstopstreaming"
        << QList<QStringList>{{kind + "showhidesource.mode", "int", "0"}} << "startstreaming" << QStringList{};
    QTest::newRow("stop streaming") << "startstopstreaming"
        << QList<QStringList>{{kind + "showhidesource.mode", "int", "1"}} << "stopstreaming" << QStringList{};
    // Mode 2 has no successor: the node keeps its retired kind.
    QTest::newRow("unknown mode") << "startstoprecording"
        << QList<QStringList>{{kind + "showhidesource.mode", "int", "2"}} << "startstoprecording" << QStringList{};
}

void TestObsNodes::migrations()
{
    QFETCH(QString, retired);
    QFETCH(QList<QStringList>, properties);
    QFETCH(QString, successor);
    QFETCH(QStringList, saved);

    ObsServer server;
    fill(server);
    NodeRig rig({{"R", {{"n", kind + retired, properties}}}}, test::obs_plugin(server.url()));
    // impl_id gives the kind the node has after loading.
    QCOMPARE(rig.manager("n").node().impl_id(), kind + successor);
    if (successor == retired) {
        // A node left with its retired kind gets no instance.
        QVERIFY(!rig.manager("n").instance());
        return;
    }
    for (const QString& property : saved)
        QVERIFY2(string_properties(rig, "n").contains(property), qPrintable(string_properties(rig, "n").join(' ')));
}

void TestObsNodes::status_line_and_preferences_follow_the_client()
{
    ObsServer server("pw");
    fill(server);
    {
        // Without any OBS node the page connects to the address, so it can be tried first;
        // clearing the address lets the client go.
        NodeRig rig({{"R", {}}}, test::obs_plugin(server.url()));
        // A server demanding a password stops the client before Identify, and the page says so.
        QVERIFY(NodeRig::wait_for([&] {
            return test::obs_preference_labels(rig).value(0) == "OBS asks for the websocket server's password.";
        }));
        luma_store_set_string(test::obs_preferences(rig), "url", "");
        // Confirming an empty address disconnects the client, and the page asks for an address.
        test::confirm_obs_preferences(rig);
        QVERIFY(NodeRig::wait_for([&] {
            return test::obs_preference_labels(rig).value(0) == "Enter the address of OBS's websocket server.";
        }));
        // The server's client count drops to none, showing the connection really closed.
        QVERIFY(NodeRig::wait_for([&] { return server.client_count() == 0; }));
    }
    NodeRig rig({{"R", {{"go", kind + "gotoscene", {{"!scene", "string", "Scene A"}}}}}},
                test::obs_plugin(server.url()));
    // Text on the node's page while the client waits for a password.
    const QString needs = "OBS needs a password (see the OBS preferences).";
    QVERIFY(NodeRig::wait_for([&] { return rig.labels("go").contains(needs); }));
    QVERIFY(NodeRig::wait_for([&] {
        return test::obs_preference_labels(rig).value(0) == "OBS asks for the websocket server's password.";
    }));

    // The page's password row and its button.
    QLineEdit* password = nullptr;
    for (QLineEdit* edit : test::obs_preference_page(rig)->findChildren<QLineEdit*>()) {
        // The page has the address field and the password field; whichever does not hold the URL
        // is taken as the password.
        if (edit->text() != server.url())
            password = edit;
    }
    QVERIFY(password);
    QTest::keyClicks(password, "pw");
    // Return stores the password in the preferences without connecting; the Submit button below
    // connects.
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(NodeRig::wait_for([&] {
        return QByteArray(luma_store_get_string(test::obs_preferences(rig), "password")) == "pw";
    }));
    QPushButton* submit = test::obs_preference_page(rig)->findChild<QPushButton*>();
    QVERIFY(submit);
    QCOMPARE(submit->text(), QString("Submit"));
    QTest::mouseClick(submit, Qt::LeftButton);
    QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
    QVERIFY(NodeRig::wait_for([&] { return !rig.labels("go").contains(needs); }));
    // OBS asked for it, so it is kept.
    QCOMPARE(test::saved_obs_password(rig), QByteArray("pw"));

    // After this close the client waits for the user, so both pages say so until the preferences
    // are confirmed.
    server.close_clients(4011, "You have been kicked.");
    QVERIFY(NodeRig::wait_for([&] { return rig.labels("go").contains("OBS closed the connection (see the OBS preferences)."); }));
    QVERIFY(NodeRig::wait_for([&] {
        return test::obs_preference_labels(rig).contains("OBS closed the connection. Confirm the preferences to connect again.");
    }));
    // Confirming unchanged preferences reconnects.
    test::confirm_obs_preferences(rig);
    QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
}

void TestObsNodes::refused_password_is_not_saved()
{
    ObsServer open_server;
    {
        // An open server never asked for the password: it is not written.
        NodeRig rig({{"R", {{"go", kind + "gotoscene"}}}}, test::obs_plugin(open_server.url()));
        // An open server never asks for the password, so confirming does not save it.
        luma_store_set_string(test::obs_preferences(rig), "password", "unused");
        test::confirm_obs_preferences(rig);
        QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
        QCOMPARE(test::saved_obs_password(rig), QByteArray());
    }
    ObsServer server("right");
    NodeRig rig({{"R", {{"go", kind + "gotoscene"}}}}, test::obs_plugin(server.url()));
    // The wrong password is refused on confirm, leaving the client waiting for one.
    luma_store_set_string(test::obs_preferences(rig), "password", "wrong");
    test::confirm_obs_preferences(rig);
    QVERIFY(NodeRig::wait_for([&] {
        return test::obs_preference_labels(rig).value(0) == "OBS asks for the websocket server's password.";
    }));
    QCOMPARE(test::saved_obs_password(rig), QByteArray(""));
    // Saving the preferences confirms them first: the refused password must not come back.
    QCOMPARE(QByteArray(luma_store_get_string(test::obs_preferences(rig), "password")), QByteArray(""));
    test::confirm_obs_preferences(rig);
    QCOMPARE(test::saved_obs_password(rig), QByteArray(""));
    QTest::qWait(300);
    // 300 ms later the server has seen one Identify, so the second confirm sent nothing.
    QCOMPARE(server.identify_texts.size(), 1);
}

void TestObsNodes::last_node_gone_keeps_the_address_connected()
{
    ObsServer server;
    NodeRig rig({{"R", {{"go", kind + "gotoscene"}}}}, test::obs_plugin(server.url()));
    QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
    // One client: the preferences and the node share a connection.
    QCOMPARE(server.client_count(), 1);

    // While an address is set the preferences keep the one connection: no node, no
    // reconnect, and the next node uses it at once.
    rig.remove_node("R", "go");
    QTest::qWait(200);
    QCOMPARE(test::obs_preference_labels(rig).value(0), QString("Connected to OBS."));
    QCOMPARE(server.client_count(), 1);
    rig.add_node("R", "again", kind + "gotoscene");
    QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
    // The new node used the open connection; no second Identify was sent.
    QCOMPARE(server.identify_texts.size(), 1);
}

void TestObsNodes::wrong_address_and_old_obs_are_said_on_the_pages()
{
    ObsServer server;
    fill(server);
    server.rpc_version = 2;
    NodeRig rig({{"R", {{"go", kind + "gotoscene", {{"!scene", "string", "Scene A"}}}}}},
                test::obs_plugin("http://" + server.url()));
    QVERIFY(NodeRig::wait_for([&] { return rig.labels("go").contains("The OBS address is not valid (see the OBS preferences)."); }));
    QVERIFY(NodeRig::wait_for([&] {
        return test::obs_preference_labels(rig).value(0) ==
               "This is not an address of OBS's websocket server. Enter it as OBS shows it under Show "
               "Connect Info, for example ws://127.0.0.1:4455.";
    }));
    QCOMPARE(server.client_count(), 0);

    // As OBS shows it, to an OBS that speaks another version of the protocol.
    luma_store_set_string(test::obs_preferences(rig), "url", ("ws://" + server.url()).constData());
    test::confirm_obs_preferences(rig);
    QVERIFY(NodeRig::wait_for([&] {
        return rig.labels("go").contains("OBS does not speak Lumawell's websocket protocol (see the OBS preferences).");
    }));
    QVERIFY(NodeRig::wait_for([&] {
        return test::obs_preference_labels(rig).value(0) ==
               "This OBS does not speak version 1 of the websocket protocol, which Lumawell needs. "
               "Update OBS, then confirm the preferences to connect again.";
    }));

    // OBS updated, the preferences confirmed again.
    server.rpc_version = 1;
    // After OBS changes its RPC version, confirming the preferences reconnects.
    test::confirm_obs_preferences(rig);
    QVERIFY(NodeRig::wait_for([&] { return test::obs_preference_labels(rig).value(0) == "Connected to OBS."; }));
}

QTEST_MAIN(TestObsNodes)
#include "tst_obs_nodes.moc"
