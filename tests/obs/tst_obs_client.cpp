// The OBS client and its model against a test obs-websocket 5 server on 127.0.0.1: the
// handshake with and without authentication, the request queue, retries, reconnection, the
// model's stable ids, and bad input from the server.
#include "address.h"
#include "socket_client.h"
#include "support/log_capture.h"
#include "support/obs_server.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using luma::test::LogCapture;
using luma::test::ObsServer;
using obs::Entry;
using obs::SocketClient;

namespace {

// Reconnecting takes 2 s; a wait this long shows that no attempt was made.
constexpr int past_reconnect_ms = 2400;

// The time the client's action waits are measured on, moved by the test.
struct TestClock {
    // Tests only add to now_ms, so the client sees its clock move only when a test moves it;
    // actions_wait_five_seconds_for_obs jumps it by the row's wait before any server exists.
    qint64 now_ms = 1'000'000;
    SocketClient::Clock function()
    {
        // The lambda captures this, so it reads now_ms at each call and sees later changes at
        // once; the TestClock must outlive every client given this function.
        return [this] { return now_ms; };
    }
};

QString with_port(QString text, quint16 port)
{
    return text.replace("%1", QString::number(port));
}

// Two scenes, the first with two items, two inputs, "Scene A" on program.
void fill(ObsServer& server)
{
    // Each scene pairs its name with its items as source name and scene item id, so Scene A holds
    // Color as item 1 and Media as item 2, which items() renders as "Color#1", "Media#2".
    server.scenes = {{"Scene A", {{"Color", 1}, {"Media", 2}}}, {"Scene B", {}}};
    server.inputs = {"Color", "Media"};
    server.program_scene = "Scene A";
}

// The lookup result is dereferenced without a check, so every id must be known to the model;
// scenes picks the scene table, false picks the input table.
QStringList names(const obs::ObsModel& model, const QList<int>& ids, bool scenes = true)
{
    QStringList list;
    for (int id : ids)
        list << QString::fromUtf8((scenes ? model.scene(id) : model.input(id))->name);
    return list;
}

// Renders the items in the model's order as source name, '#', scene item id, for example
// "Media#2"; the scene must be known to the model, since its entry is dereferenced directly.
QStringList items(const obs::ObsModel& model, const QByteArray& scene)
{
    QStringList list;
    for (const obs::SceneItem& item : model.scene(model.scene_id(scene))->items)
        list << QString::fromUtf8(model.input(item.source_id)->name) + '#' + QString::number(item.scene_item_id);
    return list;
}

// Returns true for a model with no scenes at all, which is why connect_loaded also requires a
// non-empty scene list.
bool all_scenes_loaded(const obs::ObsModel& model)
{
    for (int id : model.scene_ids()) {
        if (model.scene(id)->status != Entry::ItemsLoaded)
            return false;
    }
    return true;
}

// Connects and waits until the model holds everything the server has.
bool connect_loaded(SocketClient& client, ObsServer& server)
{
    // Setting the URL is what starts the connection; no other call is needed.
    client.set_url(server.url());
    // qWaitFor polls the event loop until every condition holds at once or its default 5 s pass:
    // identified, the server has seen at least the four first requests (scene list, input list,
    // stream and record status), the model lists a scene, and every scene's items are loaded.
    return QTest::qWaitFor([&] {
        return client.state() == SocketClient::Identified && server.requests.size() >= 4 &&
               !client.model().scene_ids().isEmpty() && all_scenes_loaded(client.model());
    });
}

// A client connected to a filled server, with everything loaded once start() returns true.
struct Connected {
    // Declared before client, so the server is built first and destroyed last, after the client
    // has gone.
    ObsServer server;
    SocketClient client;

    // The server is filled at construction, before start() connects, so the first answers already
    // carry both scenes and their items.
    Connected() { fill(server); }
    // Returns false if connect_loaded timed out; callers wrap it in QVERIFY so the test stops
    // there.
    bool start() { return connect_loaded(client, server); }
};

} // namespace

// QtTest runs each private slot as a test in declaration order, and a slot whose name ends in
// _data supplies the rows for the test of the same name.
class TestObsClient : public QObject {
    Q_OBJECT
private slots:
    void handshake_data();
    void handshake();
    void server_demanding_a_password_waits_for_one();
    void refused_password_is_dropped_not_retried();
    void session_ended_by_obs_user_waits_for_new_settings();
    void reconnects_after_disconnect_keeping_ids();
    void first_answers_fill_the_model();
    void one_pass_of_requests_goes_out_as_one_batch();
    void requests_wait_for_identification();
    void not_ready_is_retried_a_second_later();
    void other_failures_are_dropped();
    void scene_renamed_deleted_and_recreated_keeps_its_id();
    void stored_name_resolves_when_obs_reports_it();
    void partial_updates_data();
    void partial_updates();
    void bad_messages_are_logged_and_ignored_data();
    void bad_messages_are_logged_and_ignored();
    void addresses_data();
    void addresses();
    void actions_wait_five_seconds_for_obs_data();
    void actions_wait_five_seconds_for_obs();
    void unsupported_protocol_stops_until_new_settings();
};

// The expected Identify is compared as text after the authentication value is masked to "*"; the
// second row's password holds a non-ASCII letter, given to the server as a QString and to the
// client as bytes, so the handshake passes only if both sides encode it alike.
void TestObsClient::handshake_data()
{
    QTest::addColumn<QString>("server_password");
    QTest::addColumn<QByteArray>("client_password");
    QTest::addColumn<QString>("identify");

    QTest::newRow("no authentication") << QString() << QByteArray()
        << R"({"d":{"eventSubscriptions":206,"rpcVersion":1},"op":1})";
    QTest::newRow("password known") << "s3cret ü" << QByteArray("s3cret ü")
        << R"({"d":{"authentication":"*","eventSubscriptions":206,"rpcVersion":1},"op":1})";
}

void TestObsClient::handshake()
{
    QFETCH(QString, server_password);
    QFETCH(QByteArray, client_password);
    QFETCH(QString, identify);

    // The constructor argument is the password the server demands; an empty QString gives a server
    // that asks for none.
    ObsServer server(server_password);
    SocketClient client;
    LogCapture log(QtInfoMsg);
    // The spy is attached before set_url so it records every state change from the first one.
    QSignalSpy states(&client, &SocketClient::state_changed);
    client.set_password(client_password);
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));

    // Three changes in all: Connecting, Identifying and then Identified, which the wait above
    // already proved, so only the first two are checked by index.
    QCOMPARE(states.size(), 3);
    QCOMPARE(states[0][0].toInt(), int(SocketClient::Connecting));
    QCOMPARE(states[1][0].toInt(), int(SocketClient::Identifying));
    QCOMPARE(server.identify_texts.size(), 1);
    // The authentication string differs per challenge; the server checked it.
    QString sent = server.identify_texts[0];
    // Replaces whatever authentication value was sent with "*", leaving the rest of the message to
    // match the row exactly; a message without that field is left unchanged.
    sent.replace(QRegularExpression(R"("authentication":"[^"]+")"), R"("authentication":"*")");
    QCOMPARE(sent, identify);
    // The client reports whether the server asked for authentication, so this follows the row's
    // server password.
    QCOMPARE(client.is_authentication_required(), !server_password.isEmpty());
    QVERIFY(log.lines.contains("OBS socket is connecting to " + server.url() + "..."));
    QVERIFY(log.lines.contains("OBS: Authenticating with websocket 5.1.0, RPC version 1"));
    QVERIFY(log.lines.contains("OBS: Finished connecting."));
}

void TestObsClient::server_demanding_a_password_waits_for_one()
{
    // With no password set on the client, a server that demands one leaves it in NeedsPassword
    // without sending Identify.
    ObsServer server("pw");
    SocketClient client;
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::NeedsPassword));
    // A request made while waiting for a password is queued, not sent and not dropped.
    client.request("GetVersion");
    // 300 ms gives any wrongly sent Identify or request time to reach the server before the
    // checks.
    QTest::qWait(300);
    QCOMPARE(client.state(), int(SocketClient::NeedsPassword));
    QVERIFY(server.identify_texts.isEmpty());

    // Setting the password alone resumes the handshake; set_url is not called again.
    client.set_password("pw");
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));
    QCOMPARE(server.identify_texts.size(), 1);
    // The request queued while waiting went out once identified.
    QTRY_VERIFY(server.request_types().contains("GetVersion"));
}

void TestObsClient::refused_password_is_dropped_not_retried()
{
    ObsServer server("right");
    SocketClient client;
    LogCapture log;
    QSignalSpy rejected(&client, &SocketClient::password_rejected);
    // The wrong password is set before the URL, so the very first Identify carries it.
    client.set_password("wrong");
    client.set_url(server.url());
    // The server closes with 4009, and the client turns that into one password_rejected signal.
    QTRY_COMPARE(rejected.size(), 1);
    QCOMPARE(client.state(), int(SocketClient::NeedsPassword));
    // The refused password is cleared, so nothing can resend it.
    QVERIFY(client.password().isEmpty());
    QVERIFY(log.lines.contains("OBS socket closed by OBS: 4009 Authentication failed."));

    // Failing again and again would fill OBS's log: no attempt until a password comes.
    QTest::qWait(past_reconnect_ms);
    // Still one Identify after waiting longer than the 2 s reconnect delay: no new attempt was
    // made.
    QCOMPARE(server.identify_texts.size(), 1);
    QCOMPARE(client.state(), int(SocketClient::NeedsPassword));

    client.set_password("right");
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));
    // Exactly one more Identify, made with the new password.
    QCOMPARE(server.identify_texts.size(), 2);
}

void TestObsClient::session_ended_by_obs_user_waits_for_new_settings()
{
    ObsServer server;
    SocketClient client;
    // closed_by_obs_changed fires both when OBS ends the session and when the user reconnects,
    // hence two signals at the end.
    QSignalSpy closed(&client, &SocketClient::closed_by_obs_changed);
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));

    // Close code 4011 with this reason ends the session in a way the client does not retry on its
    // own.
    server.close_clients(4011, "You have been kicked.");
    QTRY_COMPARE(closed.size(), 1);
    QVERIFY(client.is_closed_by_obs());
    // The state reads Connecting although no attempt follows, as the unchanged Identify count
    // below shows.
    QCOMPARE(client.state(), int(SocketClient::Connecting));
    QTest::qWait(past_reconnect_ms);
    QCOMPARE(server.identify_texts.size(), 1);

    // Submitting the same URL again is the user's word to connect.
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));
    QVERIFY(!client.is_closed_by_obs());
    // The second signal is the flag being cleared by the new set_url.
    QCOMPARE(closed.size(), 2);
}

void TestObsClient::reconnects_after_disconnect_keeping_ids()
{
    Connected connected;
    QVERIFY(connected.start());
    // Structured binding of the struct's members gives references, so server and client are the
    // ones Connected owns.
    auto& [server, client] = connected;
    // Ids are taken before the disconnect so they can be compared after the model is refilled.
    const int scene_b = client.model().scene_id("Scene B");
    const int media = client.model().input_id("Media");

    LogCapture log;
    // Close code 1001 is retried after the reconnect delay, unlike 4011.
    server.close_clients(1001, "OBS is closing");
    QTRY_COMPARE(client.state(), int(SocketClient::Connecting));
    QVERIFY(log.lines.contains("OBS socket closed by OBS: 1001 OBS is closing"));
    QElapsedTimer waited;
    waited.start();
    // An explicit 5 s limit covers the 2 s delay plus the handshake; the default limit would leave
    // little margin.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), int(SocketClient::Identified), 5000);
    // 1900 rather than 2000 allows 100 ms of timer slack in the 2 s delay, measured from the
    // moment Connecting was seen.
    QVERIFY(waited.elapsed() >= 1900);
    // A second GetSceneList shows the model was asked for again after reconnecting, not kept as it
    // was.
    QTRY_COMPARE(server.request_types().count("GetSceneList"), 2);
    QCOMPARE(client.model().scene_id("Scene B"), scene_b);
    QCOMPARE(client.model().input_id("Media"), media);
}

void TestObsClient::first_answers_fill_the_model()
{
    ObsServer server;
    fill(server);
    // Recording is on so the record status answer changes the model and emits
    // recording_active_changed.
    server.recording = true;
    SocketClient client;
    obs::ObsModel& model = client.model();
    // Spies are attached before connecting, so they count every emission the first answers cause.
    QSignalSpy scenes_changed(&model, &obs::ObsModel::scenes_changed);
    QSignalSpy program(&model, &obs::ObsModel::program_scene_changed);
    QSignalSpy recording(&model, &obs::ObsModel::recording_active_changed);
    QVERIFY(connect_loaded(client, server));

    // The four first requests go out in this order; later ones, the per-scene item lists, are not
    // checked here.
    QCOMPARE(server.request_types().mid(0, 4),
             QStringList({"GetSceneList", "GetInputList", "GetStreamStatus", "GetRecordStatus"}));
    QCOMPARE(names(model, model.scene_ids()), QStringList({"Scene A", "Scene B"}));
    QCOMPARE(names(model, model.input_ids(), false), QStringList({"Color", "Media"}));
    QCOMPARE(items(model, "Scene A"), QStringList({"Color#1", "Media#2"}));
    QCOMPARE(model.program_scene(), model.scene_id("Scene A"));
    QCOMPARE(program.size(), 1);
    // The one emission carries -1, the same value scene_id gives for a name the model does not
    // know.
    QCOMPARE(program[0][0].toInt(), -1);
    QVERIFY(model.is_recording_active());
    QCOMPARE(recording.size(), 1);
    QVERIFY(!model.is_streaming_active());
    // Loading the scene list and then every scene's items emitted scenes_changed once in all.
    QCOMPARE(scenes_changed.size(), 1);
}

void TestObsClient::one_pass_of_requests_goes_out_as_one_batch()
{
    Connected connected;
    QVERIFY(connected.start());
    auto& [server, client] = connected;
    // Lets any late answers from the connection arrive, so clearing messages leaves room only for
    // what the next calls send.
    QTest::qWait(50);
    server.messages.clear();

    LogCapture log(QtInfoMsg);
    // The three calls run without returning to the event loop, so they are queued in one pass and
    // flushed together.
    client.set_current_program_scene("Scene B");
    client.set_input_mute("Media", true);
    client.set_scene_item_enabled("Scene A", 1, false);
    QTRY_COMPARE(server.messages.size(), 1);
    const QJsonObject batch = server.messages[0];
    // A batch carries an empty requestId here; single requests carry their own, as
    // bad_messages_are_logged_and_ignored shows.
    QCOMPARE(batch.value("requestId").toString(), QString(""));
    QCOMPARE(batch.value("requests").toArray().size(), 3);
    // requests holds every request the server received, batched or not, so the batch's three are
    // its last three, in call order.
    QCOMPARE(server.request_types().mid(server.requests.size() - 3),
             QStringList({"SetCurrentProgramScene", "SetInputMute", "SetSceneItemEnabled"}));
    // QJsonObject comparison ignores key order, so the request data matches whatever order the
    // client wrote.
    QCOMPARE(server.requests.last().value("requestData").toObject(),
             QJsonObject({{"sceneName", "Scene A"}, {"sceneItemId", 1}, {"sceneItemEnabled", false}}));
    QVERIFY(log.lines.contains("OBS flushing 3 requests"));
    // The server applies the scene change and reports it, and the model follows that report.
    QTRY_COMPARE(client.model().program_scene(), client.model().scene_id("Scene B"));
    QCOMPARE(server.muted_inputs, QStringList({"Media"}));

    // A lone request goes out as a single request, not as a batch.
    client.trigger_media_input_action("Media", "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PLAY");
    // The lone request is a second message of its own, carrying requestType at its top level.
    QTRY_COMPARE(server.messages.size(), 2);
    QCOMPARE(server.messages[1].value("requestType").toString(), QString("TriggerMediaInputAction"));
    QVERIFY(log.lines.contains("OBS flushing 1 request"));
}

void TestObsClient::requests_wait_for_identification()
{
    ObsServer server;
    SocketClient client;
    // Requests made before any URL is set are queued and go out once identified, in the order they
    // were made.
    client.request("StartRecord");
    client.request("StartStream");
    client.set_url(server.url());
    QTRY_VERIFY(server.request_types().contains("StartStream"));
    QCOMPARE(server.request_types().mid(0, 2), QStringList({"StartRecord", "StartStream"}));
}

void TestObsClient::not_ready_is_retried_a_second_later()
{
    Connected connected;
    QVERIFY(connected.start());
    auto& [server, client] = connected;
    // The server answers the next SetCurrentProgramScene with code 207, the case this test shows
    // is retried after 1000 ms.
    server.fail_next("SetCurrentProgramScene", 207);

    LogCapture log(QtInfoMsg);
    QElapsedTimer clock;
    clock.start();
    client.set_current_program_scene("Scene B");
    // The first attempt arrives promptly; the retry is counted below.
    QTRY_COMPARE(server.request_types().count("SetCurrentProgramScene"), 1);
    // Nothing else is sent: the retry must not wait for another request.
    QTRY_COMPARE_WITH_TIMEOUT(server.request_types().count("SetCurrentProgramScene"), 2, 3000);
    // 950 rather than 1000 allows for timer slack; the elapsed time is printed if the check fails.
    QVERIFY2(clock.elapsed() >= 950, qPrintable(QString::number(clock.elapsed())));
    // The retry equals the first attempt as a whole JSON object, so it is resent unchanged.
    QCOMPARE(server.requests.last(), server.requests[server.requests.size() - 2]);
    QTRY_COMPARE(server.program_scene, QString("Scene B"));
    QVERIFY(log.lines.contains("OBS: waiting for 1000ms before sending further requests"));
    // The failure is logged exactly once, with the server's code and message; the \S+ stands for
    // the request id, which varies.
    QVERIFY(log.lines.filter(QRegularExpression("^OBS: request SetCurrentProgramScene \\S+ failed - 207 refused by the test$")).size() == 1);
}

void TestObsClient::other_failures_are_dropped()
{
    ObsServer server;
    SocketClient client;
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));
    // Code 600 is not the retried one, so the client drops the request after its single attempt.
    server.fail_next("SetInputMute", 600);
    client.set_input_mute("Nope", true);
    // 1300 ms is past the 1000 ms retry wait, so a wrongly retried request would have arrived by
    // now.
    QTest::qWait(1300);
    QCOMPARE(server.request_types().count("SetInputMute"), 1);
}

void TestObsClient::scene_renamed_deleted_and_recreated_keeps_its_id()
{
    Connected connected;
    QVERIFY(connected.start());
    auto& [server, client] = connected;
    obs::ObsModel& model = client.model();
    const int a = model.scene_id("Scene A");
    QSignalSpy scenes_changed(&model, &obs::ObsModel::scenes_changed);

    server.rename_scene("Scene A", "Intro");
    // The renamed scene keeps the id it had under its old name.
    QTRY_COMPARE(model.scene_id("Intro"), a);
    QCOMPARE(model.scene_id("Scene A"), -1);
    QCOMPARE(model.scene(a)->name, QByteArray("Intro"));
    // The program scene still points at the same id after the rename.
    QCOMPARE(model.program_scene(), a);

    server.remove_scene("Scene B");
    server.create_scene("Scene C");
    // Scene B leaves the list and Scene C joins at the end, following the server's order.
    QTRY_COMPARE(names(model, model.scene_ids()), QStringList({"Intro", "Scene C"}));
    // A removed scene's name still resolves to its id; only its status changes.
    const int b = model.scene_id("Scene B");
    // Absent keeps the entry but leaves it out of scene_ids, as the list check above shows.
    QCOMPARE(model.scene(b)->status, quint32(Entry::Absent));

    server.create_scene("Scene B");
    QTRY_COMPARE(names(model, model.scene_ids()), QStringList({"Intro", "Scene C", "Scene B"}));
    // The recreated scene gets back its old id rather than a new one.
    QCOMPARE(model.scene_id("Scene B"), b);
    // A scene that comes back gets its items asked for again.
    QTRY_COMPARE(model.scene(b)->status, quint32(Entry::ItemsLoaded));
    // Each burst of changes gave one signal per pass, not one per change.
    QVERIFY(scenes_changed.size() <= 4);
}

void TestObsClient::stored_name_resolves_when_obs_reports_it()
{
    ObsServer server;
    fill(server);
    SocketClient client;
    obs::ObsModel& model = client.model();
    // As a project loaded while OBS is away does it.
    const int b = model.ensure_scene("Scene B");
    const int gone = model.ensure_scene("Old scene");
    const int media = model.ensure_input("Media");
    QCOMPARE(model.scene(b)->status, quint32(Entry::Absent));

    QVERIFY(connect_loaded(client, server));
    QCOMPARE(model.scene_id("Scene B"), b);
    // Once OBS reports Scene B, the stored entry is filled in place, items included, under the
    // same id.
    QCOMPARE(model.scene(b)->status, quint32(Entry::ItemsLoaded));
    QCOMPARE(model.input(media)->status, quint32(Entry::Present));
    // A stored name OBS never reports stays Absent and out of scene_ids, but its entry is kept.
    QCOMPARE(model.scene(gone)->status, quint32(Entry::Absent));
    QVERIFY(!model.scene_ids().contains(gone));
}

void TestObsClient::partial_updates_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QStringList>("scene_a_items");
    QTest::addColumn<QStringList>("inputs");

    const QStringList original_items{"Color#1", "Media#2"};
    const QStringList original_inputs{"Color", "Media"};
    // Index 1 inserts between the existing items, so Text#7 lands in the middle.
    QTest::newRow("item created at index") << "SceneItemCreated"
        << QJsonObject{{"sceneName", "Scene A"}, {"sourceName", "Text"}, {"sceneItemId", 7}, {"sceneItemIndex", 1}}
        << QStringList{"Color#1", "Text#7", "Media#2"} << original_inputs;
    // An index past the end appends the item instead of failing.
    QTest::newRow("item created past the end") << "SceneItemCreated"
        << QJsonObject{{"sceneName", "Scene A"}, {"sourceName", "Color"}, {"sceneItemId", 8}, {"sceneItemIndex", 99}}
        << QStringList{"Color#1", "Media#2", "Color#8"} << original_inputs;
    // An event for a scene the model does not know changes nothing.
    QTest::newRow("item in an unknown scene") << "SceneItemCreated"
        << QJsonObject{{"sceneName", "Nowhere"}, {"sourceName", "Color"}, {"sceneItemId", 8}, {"sceneItemIndex", 0}}
        << original_items << original_inputs;
    QTest::newRow("item removed") << "SceneItemRemoved"
        << QJsonObject{{"sceneName", "Scene A"}, {"sourceName", "Color"}, {"sceneItemId", 1}}
        << QStringList{"Media#2"} << original_inputs;
    // The reindex moves items by id and keeps each one's source; id 5 was never reported, and the
    // row expects its source to read "(unknown)".
    QTest::newRow("items reindexed keep their sources") << "SceneItemListReindexed"
        << QJsonObject{{"sceneName", "Scene A"},
                       {"sceneItems", QJsonArray{QJsonObject{{"sceneItemId", 2}, {"sceneItemIndex", 0}},
                                                 QJsonObject{{"sceneItemId", 1}, {"sceneItemIndex", 1}},
                                                 QJsonObject{{"sceneItemId", 5}, {"sceneItemIndex", 2}}}}}
        << QStringList{"Media#2", "Color#1", "(unknown)#5"} << original_inputs;
    QTest::newRow("input created") << "InputCreated"
        << QJsonObject{{"inputName", "Mic"}, {"inputKind", "pulse_input_capture"}}
        << original_items << QStringList{"Color", "Media", "Mic"};
    // The removed input leaves input_ids; partial_updates checks that its id still resolves.
    QTest::newRow("input removed") << "InputRemoved" << QJsonObject{{"inputName", "Color"}}
        << original_items << QStringList{"Media"};
    // Renaming an input renames it in every scene's items, since items refer to the input by id.
    QTest::newRow("input renamed") << "InputNameChanged"
        << QJsonObject{{"oldInputName", "Color"}, {"inputName", "Backdrop"}}
        << QStringList{"Backdrop#1", "Media#2"} << QStringList{"Backdrop", "Media"};
    // Events the model does not handle leave it unchanged.
    QTest::newRow("unknown event") << "VendorEvent" << QJsonObject{{"vendorName", "x"}}
        << original_items << original_inputs;
}

void TestObsClient::partial_updates()
{
    QFETCH(QString, event);
    QFETCH(QJsonObject, data);
    QFETCH(QStringList, scene_a_items);
    QFETCH(QStringList, inputs);

    Connected connected;
    QVERIFY(connected.start());
    auto& [server, client] = connected;
    obs::ObsModel& model = client.model();
    // Taken before the event, so renaming or removing Color can be checked against the same id.
    const int color = model.input_id("Color");

    // The row's event is sent first, then a program scene change as a marker: the client handles
    // messages in order, so once the model shows Scene B on program the row's event has been
    // handled too.
    server.send_event(event, data);
    server.send_event("CurrentProgramSceneChanged", {{"sceneName", "Scene B"}});
    QTRY_COMPARE(model.program_scene(), model.scene_id("Scene B"));
    QCOMPARE(items(model, "Scene A"), scene_a_items);
    QCOMPARE(names(model, model.input_ids(), false), inputs);
    // Renamed or removed, the input keeps its id.
    QVERIFY(model.input(color));
    // The input's current name maps back to the same id, which holds after a rename as well as a
    // removal.
    QCOMPARE(model.input_id(model.input(color)->name), color);
}

void TestObsClient::bad_messages_are_logged_and_ignored_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("warnings");

    // The text in brackets is Qt's JSON parse error text, and the whole message is quoted after
    // it.
    QTest::newRow("not JSON") << "hello there"
        << QStringList{"OBS: ignoring a message that is not JSON (illegal value): hello there"};
    QTest::newRow("truncated") << R"({"op":5,"d":{"eventType":"SceneRemoved","eventData":{"sceneNa)"
        << QStringList{R"(OBS: ignoring a message that is not JSON (unterminated string): {"op":5,"d":{"eventType":"SceneRemoved","eventData":{"sceneNa)"};
    QTest::newRow("array") << "[5,{}]"
        << QStringList{"OBS: ignoring a message that is not a JSON object: [5,{}]"};
    // Messages with an unknown or missing op code, or events lacking data or with fields of the
    // wrong types, are dropped without a warning.
    QTest::newRow("unknown op code") << R"({"op":42,"d":{"x":1}})" << QStringList();
    QTest::newRow("no op code") << R"({"d":{"eventType":"SceneRemoved"}})" << QStringList();
    QTest::newRow("event without data") << R"({"op":5})" << QStringList();
    QTest::newRow("event of the wrong types")
        << R"({"op":5,"d":{"eventType":"SceneItemCreated","eventData":{"sceneName":3,"sceneItemIndex":"x"}}})"
        << QStringList();
    // An answer whose request id the client never issued is warned about with its type and id.
    QTest::newRow("unknown request id")
        << R"({"op":7,"d":{"requestType":"GetVersion","requestId":"not-ours","requestStatus":{"result":true,"code":100}}})"
        << QStringList{"OBS: unknown request GetVersion not-ours"};
    // Each batch result is looked up on its own: 7 is no object, so both its type and id read
    // empty, giving two spaces; the second has id x and no type.
    QTest::newRow("batch with bad results")
        << R"({"op":9,"d":{"requestId":"","results":[7,{"requestId":"x"}]}})"
        << QStringList{"OBS: unknown request  ", "OBS: unknown request  x"};
}

void TestObsClient::bad_messages_are_logged_and_ignored()
{
    QFETCH(QString, message);
    QFETCH(QStringList, warnings);

    Connected connected;
    QVERIFY(connected.start());
    auto& [server, client] = connected;
    LogCapture log;
    // The raw text goes out as is, without the server building any message around it.
    server.send_text(message);
    // The connection still works: a request after the bad message is answered.
    server.fail_next("GetVersion", 600);
    client.request("GetVersion");
    QTRY_COMPARE(log.lines.filter("OBS: request GetVersion").size(), 1);
    QCOMPARE(client.state(), int(SocketClient::Identified));
    QCOMPARE(client.model().scene_ids().size(), 2);
    // The regex keeps every line not starting with the GetVersion failure, so the warnings must
    // match the row exactly, with nothing extra.
    QCOMPARE(log.lines.filter(QRegularExpression("^(?!OBS: request GetVersion)")), warnings);
}

void TestObsClient::addresses_data()
{
    // Each row gives what the user types, the URL expected from it, and where a server listens, if
    // anywhere.
    QTest::addColumn<QString>("address"); // %1: the test server's port
    QTest::addColumn<QString>("url");     // what the client opens; empty: not an address
    QTest::addColumn<QString>("server");  // where a test server listens; empty: none
    QTest::addColumn<int>("port");        // the test server's port; 0: a free one

    const QString v4 = "127.0.0.1";
    const QString v6 = "::1";
    QTest::newRow("as OBS shows it") << "ws://127.0.0.1:%1" << "ws://127.0.0.1:%1" << v4 << 0;
    QTest::newRow("host and port as stored") << "127.0.0.1:%1" << "ws://127.0.0.1:%1" << v4 << 0;
    QTest::newRow("name and port") << "localhost:%1" << "ws://localhost:%1" << v4 << 0;
    QTest::newRow("pasted with blanks and a slash") << " ws://127.0.0.1:%1/ \n" << "ws://127.0.0.1:%1" << v4 << 0;
    QTest::newRow("scheme in capitals") << "WS://127.0.0.1:%1" << "ws://127.0.0.1:%1" << v4 << 0;
    QTest::newRow("IPv6 in brackets") << "[::1]:%1" << "ws://[::1]:%1" << v6 << 0;
    QTest::newRow("IPv6 with scheme") << "ws://[::1]:%1" << "ws://[::1]:%1" << v6 << 0;
    // Without a port the client uses 4455, so the server must listen there; the test is skipped if
    // that port is taken.
    QTest::newRow("host alone") << "127.0.0.1" << "ws://127.0.0.1:4455" << v4 << 4455;
    // A bare IPv6 host would need port 4455 on ::1, so no server is started; only the URL form is
    // checked.
    QTest::newRow("IPv6 alone") << "[::1]" << "ws://[::1]:4455" << QString() << 0;
    // Only the address form is checked: wss is kept, and nothing listens at that host.
    QTest::newRow("secure") << "wss://obs.example:%1" << "wss://obs.example:%1" << QString() << 0;

    // A server listens where each of these points, to show that nothing connects to it.
    QTest::newRow("web page") << "http://127.0.0.1:%1" << QString() << v4 << 0;
    QTest::newRow("path") << "ws://127.0.0.1:%1/obs" << QString() << v4 << 0;
    QTest::newRow("query") << "127.0.0.1:%1?password=x" << QString() << v4 << 0;
    QTest::newRow("user") << "ws://me@127.0.0.1:%1" << QString() << v4 << 0;
    QTest::newRow("port alone") << "%1" << QString() << v4 << 0;
    QTest::newRow("port not a number") << "127.0.0.1:obs" << QString() << v4 << 0;
    QTest::newRow("empty port") << "127.0.0.1:" << QString() << v4 << 0;
    QTest::newRow("port zero") << "127.0.0.1:0" << QString() << v4 << 0;
    QTest::newRow("port too large") << "127.0.0.1:65536" << QString() << v4 << 0;
    QTest::newRow("space in the host") << "obs host:%1" << QString() << v4 << 0;
    QTest::newRow("IPv6 without brackets") << "::1" << QString() << v4 << 0;
    QTest::newRow("bracket not closed") << "[::1:%1" << QString() << v4 << 0;
    QTest::newRow("name in brackets") << "[localhost]:%1" << QString() << v4 << 0;
    QTest::newRow("scheme alone") << "ws://" << QString() << v4 << 0;
    QTest::newRow("blanks") << "  " << QString() << v4 << 0;
}

void TestObsClient::addresses()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    QFETCH(QString, server);
    QFETCH(int, port);

    // The server is built only for rows that name an address for it.
    std::unique_ptr<ObsServer> obs;
    if (!server.isEmpty()) {
        obs = std::make_unique<ObsServer>(QString(), quint16(port), QHostAddress(server));
        // Listening can fail where IPv6 or the fixed port 4455 is unavailable, so the row is
        // skipped instead of failing.
        if (!obs->is_listening())
            QSKIP(qPrintable(QString("cannot listen on %1 port %2 here").arg(server).arg(port)));
    }
    // Rows without a server still need a port to fill %1; 4455 stands in for it.
    const quint16 used = obs ? obs->port() : 4455;
    const QByteArray typed = with_port(address, used).toUtf8();
    // websocket_url is checked directly; an invalid address gives an empty URL, matching the row's
    // empty url column.
    QCOMPARE(obs::websocket_url(typed).toString(), with_port(url, used));

    SocketClient client;
    LogCapture log;
    client.set_url(typed);
    if (url.isEmpty()) {
        // The invalid state is set at once by set_url, so no wait is needed.
        QCOMPARE(client.state(), int(SocketClient::InvalidUrl));
        QCOMPARE(log.lines, QStringList("OBS: \"" + typed + "\" is not a websocket address such as "
                                        "ws://127.0.0.1:4455; not connecting"));
        QTest::qWait(200);
        // obs is non-null here, since every invalid row names a server address.
        QCOMPARE(obs->client_count(), 0);
        QCOMPARE(client.state(), int(SocketClient::InvalidUrl));
        // A stored address of the old form still connects.
        client.set_url(obs->url());
        QTRY_COMPARE(client.state(), int(SocketClient::Identified));
    } else if (obs) {
        QTRY_COMPARE(client.state(), int(SocketClient::Identified));
        // One Identify: the client connected to the address it was given, once.
        QCOMPARE(obs->identify_texts.size(), 1);
    }
}

void TestObsClient::actions_wait_five_seconds_for_obs_data()
{
    QTest::addColumn<int>("waited_ms");
    QTest::addColumn<bool>("sent");
    // The boundary is exact: an action 4999 ms old is still sent, one 5000 ms old is dropped.
    QTest::newRow("within 5 s") << 4999 << true;
    QTest::newRow("after 5 s") << 5000 << false;
}

void TestObsClient::actions_wait_five_seconds_for_obs()
{
    QFETCH(int, waited_ms);
    QFETCH(bool, sent);

    // OBS is not there yet: its port is known, nothing listens on it.
    quint16 port = 0;
    {
        // The probe finds a free port and frees it again when it goes out of scope, so nothing
        // listens there until the real server starts.
        ObsServer probe;
        port = probe.port();
    }
    TestClock clock;
    SocketClient client;
    // The clock is set before any request, so every action is stamped with the test's time.
    client.set_clock(clock.function());
    // The address carries no scheme; the client accepts host and port as stored.
    client.set_url("127.0.0.1:" + QByteArray::number(port));
    client.set_current_program_scene("Scene B");
    // request_action marks a user's action, which is subject to the 5 s limit; request below is
    // not.
    client.request_action("StartStream");
    // The client's own requests are no user's actions: they wait for as long as it takes.
    client.request("GetVersion");
    // The clock moves before OBS exists, so the queued actions are this old when the connection
    // finally comes.
    clock.now_ms += waited_ms;

    LogCapture log;
    // Listens on the probe's port, so the client's next reconnect attempt finds it.
    ObsServer server(QString(), port);
    QVERIFY(server.is_listening());
    // A 10 s limit covers the 2 s reconnect interval with margin.
    QVERIFY(QTest::qWaitFor([&] { return client.state() == SocketClient::Identified; }, 10000));
    // GetRecordStatus is the last of the first requests; the 100 ms wait after it lets any queued
    // actions arrive before they are counted.
    QTRY_VERIFY(server.request_types().contains("GetRecordStatus"));
    QTest::qWait(100);
    const QStringList types = server.request_types();
    QVERIFY(types.contains("GetVersion"));
    QCOMPARE(types.contains("StartStream"), sent);
    QCOMPARE(types.contains("SetCurrentProgramScene"), sent);
    // Dropped actions are logged in the order they were queued, each with its request data in
    // compact JSON.
    QCOMPARE(log.lines.filter("OBS: dropped"), sent ? QStringList()
                             : QStringList({R"(OBS: dropped SetCurrentProgramScene {"sceneName":"Scene B"}: OBS was not connected within 5 s)",
                                            "OBS: dropped StartStream {}: OBS was not connected within 5 s"}));

    // Once connected, an action goes out at once, whatever the clock says.
    clock.now_ms += 60'000;
    client.request_action("StopStream");
    QTRY_VERIFY(server.request_types().contains("StopStream"));
}

void TestObsClient::unsupported_protocol_stops_until_new_settings()
{
    ObsServer server;
    // A server that offers only RPC version 2 closes the connection with 4010.
    server.rpc_version = 2;
    SocketClient client;
    LogCapture log;
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::UnsupportedProtocol));
    QVERIFY(log.lines.contains("OBS socket closed by OBS: 4010 RPC version not supported"));
    // Retrying cannot help: no attempt is made.
    QTest::qWait(past_reconnect_ms);
    // One Identify after waiting past the reconnect delay shows the client gave up rather than
    // retrying.
    QCOMPARE(server.identify_texts.size(), 1);
    QCOMPARE(client.state(), int(SocketClient::UnsupportedProtocol));

    // OBS updated: the same settings confirmed again connect.
    server.rpc_version = 1;
    // Submitting the same URL again is taken as the user's word to try again.
    client.set_url(server.url());
    QTRY_COMPARE(client.state(), int(SocketClient::Identified));
}

QTEST_GUILESS_MAIN(TestObsClient)
#include "tst_obs_client.moc"
