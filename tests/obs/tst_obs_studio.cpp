// Against a real OBS Studio (obs-websocket 5), headless on its own Xvfb: racks with the OBS
// plugin's nodes switch scenes, show and hide sources and mute inputs, as read back over a
// websocket connection of the test's own; scene-entered and -left fire; a rename renames
// the bound node; OBS stopped and started again is reconnected to, keeping the model's ids
// (watched through a client of the test's own).
#include "obs_rig.h"
#include "obs_studio.h"
#include "socket_client.h"
#include "support/log_capture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWebSocket>

using luma::test::NodeRig;
using luma::test::ObsStudio;
using obs::SocketClient;

namespace {

// OBS starts in a few seconds here; a slow machine gets far more.
constexpr int obs_start_ms = 60000;

// A second, independent websocket client that asks OBS how things stand.
class Probe {
public:
    // Each incoming text frame is parsed as one JSON object and queued in received_, where
    // wait_for later takes messages in arrival order.
    Probe()
    {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            received_ << QJsonDocument::fromJson(text.toUtf8()).object();
        });
    }

    // Performs the obs-websocket 5 handshake: wait for Hello (op 0), send Identify (op 1) with
    // eventSubscriptions 0 so no event messages crowd the queue, then wait for Identified (op 2);
    // it returns false if either wait exceeds 10 s.
    bool open(const QByteArray& url)
    {
        // Messages left over from an earlier connection are dropped so an old Hello or response
        // cannot satisfy the waits below.
        received_.clear();
        socket_.open(QUrl(QString::fromUtf8("ws://" + url)));
        if (!wait_for(0))
            return false;
        send(1, {{"rpcVersion", 1}, {"eventSubscriptions", 0}});
        return wait_for(2);
    }

    // Sends a Request (op 6) under a fresh UUID and takes the next RequestResponse (op 7) from the
    // queue, whatever its requestId, so only one request should be outstanding at a time; on
    // timeout it returns an empty object, whose values read as false, 0 or "" and let QTRY_*
    // retry.
    QJsonObject ask(const QString& type, const QJsonObject& data = {})
    {
        send(6, {{"requestType", type},
                 {"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                 {"requestData", data}});
        return wait_for(7) ? last_.value("responseData").toObject() : QJsonObject();
    }

private:
    // Every outgoing message is the protocol's envelope {"op": op, "d": data}, sent as compact
    // JSON text.
    void send(int op, const QJsonObject& data)
    {
        socket_.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"op", op}, {"d", data}}).toJson(QJsonDocument::Compact)));
    }

    // Polls for up to 10 s while processing events so the socket can deliver frames; queued
    // messages with another op are consumed and discarded, the first match stores its "d" in
    // last_, and anything after it stays queued.
    bool wait_for(int op)
    {
        return QTest::qWaitFor([&] {
            while (!received_.isEmpty()) {
                const QJsonObject message = received_.takeFirst();
                if (message.value("op").toInt() == op) {
                    last_ = message.value("d").toObject();
                    return true;
                }
            }
            return false;
        }, 10000);
    }

    QWebSocket socket_;
    QList<QJsonObject> received_;
    // Holds the "d" part of the last message wait_for matched; ask reads responseData from it.
    QJsonObject last_;
};

} // namespace

// Qt Test runs these slots in declaration order, and later ones build on earlier state: the rename
// test expects Scene B to exist, and the password test restarts OBS with a password, so it stays
// last.
class TestObsStudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void client_loads_obs_scenes_and_inputs();
    void address_entered_as_the_readme_says_connects();
    void go_to_scene_switches_obs_and_fires_entered_and_left();
    void show_hide_and_mute_change_obs();
    void restarted_obs_is_reconnected_with_the_same_ids();
    void scene_renamed_in_obs_renames_the_bound_node();
    void password_of_obs_is_asked_for_and_accepted();

private:
    bool wait_identified();
    // Runs a rack and waits until its last node passed the event on.
    bool run(const QString& rack);

    // The OBS process under test; started in initTestCase and restarted by the reconnect and
    // password tests.
    std::unique_ptr<ObsStudio> obs_;
    // The test's own client, whose model and state are checked directly.
    std::unique_ptr<SocketClient> client_;
    // The racks built on the OBS plugin's nodes, together with the log their test.pass nodes write
    // to.
    std::unique_ptr<NodeRig> rig_;
    Probe probe_;
};

bool TestObsStudio::run(const QString& rack)
{
    // Only growth of the log is checked, not its content, so any line written after the post
    // counts as the rack having finished.
    const qsizetype before = rig_->log.size();
    rig_->post(rack, "1");
    return NodeRig::wait_for([&] { return rig_->log.size() > before; });
}

bool TestObsStudio::wait_identified()
{
    // Polls with the same long timeout as OBS start-up, because identification can only happen
    // once OBS is up.
    return QTest::qWaitFor([&] { return client_->state() == SocketClient::Identified; }, obs_start_ms);
}

void TestObsStudio::initTestCase()
{
    // Skips every test of the class when OBS or Xvfb is missing, rather than failing them.
    if (!ObsStudio::is_installed())
        QSKIP("OBS Studio with obs-websocket, or Xvfb, is not installed (scripts/setup installs them)");
    obs_ = std::make_unique<ObsStudio>();
    QVERIFY2(obs_->start(), qPrintable(obs_->error()));
    client_ = std::make_unique<SocketClient>();
    client_->set_url(obs_->url());
    // On failure OBS's own log is printed, which shows why it never identified.
    QVERIFY2(wait_identified(), qPrintable(obs_->log()));
    QVERIFY(probe_.open(obs_->url()));

    const QString obs = QStringLiteral("io.ostrand.obs.");
    // Hide and Show both target the Color source inside Scene A, so they share one parameter list.
    const QList<QStringList> color_in_a{{"!scene", "string", "Scene A"}, {"!source", "string", "Color"}};
    // Eight racks: each action rack is a plugin node followed by a test.pass node, Watch holds the
    // entered and left triggers for Scene B, and Bound holds the node whose name follows a scene
    // rename.
    rig_ = std::make_unique<NodeRig>(
        QList<luma::test::RackSpec>{
            {"Go", {{"go", obs + "gotoscene", {{"!scene", "string", "Scene B"}}}, {"done_go", "test.pass"}}},
            {"Back", {{"back", obs + "gotoscene", {{"!scene", "string", "Scene A"}}}, {"done_back", "test.pass"}}},
            {"Watch", {{"in", obs + "sceneentered", {{"!scene", "string", "Scene B"}}, {{"entered", "test.pass"}}},
                       {"out", obs + "sceneleft", {{"!scene", "string", "Scene B"}}, {{"left", "test.pass"}}}}},
            {"Hide", {{"hide", obs + "hidesource", color_in_a}, {"done_hide", "test.pass"}}},
            {"Show", {{"show", obs + "showsource", color_in_a}, {"done_show", "test.pass"}}},
            {"Mute", {{"mute", obs + "mutesource", {{"!source", "string", "Media"}}}, {"done_mute", "test.pass"}}},
            {"Unmute", {{"unmute", obs + "unmutesource", {{"!source", "string", "Media"}}}, {"done_unmute", "test.pass"}}},
            {"Bound", {{"bound", obs + "ifsceneactive", {{"!scene", "string", "Scene B"}}}}}},
        luma::test::obs_plugin(obs_->url()));
    // The plugin's own client has OBS's scenes and items.
    QVERIFY(NodeRig::wait_for([&] { return luma::test::picker_choice(*rig_, "hide", 1) == "Color"; }, obs_start_ms));
}

void TestObsStudio::cleanupTestCase()
{
    // The plugin's racks and the test's client are released before obs_, so both let go of OBS
    // before it is reset.
    rig_.reset();
    client_.reset();
    obs_.reset();
}

// Expects the scene collection OBS is started with: two scenes, Scene A holding two items with
// Color first, an input named Media, Scene A on program, no recording; QTRY_ is used because the
// model fills in after identification.
void TestObsStudio::client_loads_obs_scenes_and_inputs()
{
    const obs::ObsModel& model = client_->model();
    QTRY_COMPARE(model.scene_ids().size(), 2);
    QTRY_COMPARE(model.scene(model.scene_id("Scene A"))->status, quint32(obs::Entry::ItemsLoaded));
    QTRY_COMPARE(model.scene(model.scene_id("Scene A"))->items.size(), 2);
    QCOMPARE(model.scene(model.scene_id("Scene A"))->items[0].source_id, model.input_id("Color"));
    QVERIFY(model.input_id("Media") >= 0);
    QCOMPARE(model.input(model.input_id("Media"))->status, quint32(obs::Entry::Present));
    QCOMPARE(model.program_scene(), model.scene_id("Scene A"));
    QVERIFY(!model.is_recording_active());
}

void TestObsStudio::address_entered_as_the_readme_says_connects()
{
    // "ws://127.0.0.1:4455", as OBS's "Show Connect Info" shows it (this OBS has a port of its
    // own). The tests after this one run on it.
    const QByteArray address = "ws://" + obs_->url();
    luma::test::LogCapture log(QtInfoMsg);
    luma_store_set_string(luma::test::obs_preferences(*rig_), "url", address.constData());
    luma::test::confirm_obs_preferences(*rig_);
    // The connecting line is checked without waiting, so confirming the preferences must log it at
    // once.
    QVERIFY(log.lines.contains("OBS socket is connecting to " + address + "..."));
    QVERIFY(NodeRig::wait_for([&] { return log.lines.contains("OBS: Finished connecting."); }, obs_start_ms));
    QVERIFY(NodeRig::wait_for([&] { return luma::test::obs_preference_labels(*rig_).value(0) == "Connected to OBS."; }));
    QVERIFY(log.lines.filter("OBS socket error").isEmpty());
}

void TestObsStudio::go_to_scene_switches_obs_and_fires_entered_and_left()
{
    // Clearing the log keeps "entered:" and "left:" lines of earlier runs from satisfying the
    // waits.
    rig_->log.clear();
    QVERIFY(run("Go"));
    QTRY_COMPARE(probe_.ask("GetCurrentProgramScene").value("currentProgramSceneName").toString(), QString("Scene B"));
    QVERIFY(NodeRig::wait_for([&] { return rig_->log.contains("entered:event:"); }));
    // Entered's event carries both keys, left before entered: A to B gives "left scene=Scene A"
    // then "entered scene=Scene B".
    QCOMPARE(rig_->last_keys.value("entered"), QStringList({"left scene=Scene A", "entered scene=Scene B"}));

    // Going back to Scene A leaves Scene B, so the sceneleft node fires this time.
    QVERIFY(run("Back"));
    QVERIFY(NodeRig::wait_for([&] { return rig_->log.contains("left:event:"); }));
    QCOMPARE(rig_->last_keys.value("left"), QStringList({"left scene=Scene B", "entered scene=Scene A"}));
    QCOMPARE(probe_.ask("GetCurrentProgramScene").value("currentProgramSceneName").toString(), QString("Scene A"));
}

void TestObsStudio::show_hide_and_mute_change_obs()
{
    // The item's id is looked up once through the probe; GetSceneItemEnabled needs the scene name
    // together with that id.
    const QJsonObject color_item{{"sceneName", "Scene A"},
                                 {"sceneItemId", probe_.ask("GetSceneItemId", {{"sceneName", "Scene A"}, {"sourceName", "Color"}})
                                                     .value("sceneItemId").toInt()}};
    // Both lambdas ask OBS again on every call, so each QTRY_VERIFY re-reads the live state.
    const auto enabled = [&] { return probe_.ask("GetSceneItemEnabled", color_item).value("sceneItemEnabled").toBool(); };
    const auto muted = [&] { return probe_.ask("GetInputMute", {{"inputName", "Media"}}).value("inputMuted").toBool(); };

    // Hide, mute, show and unmute in this order leave Color visible and Media unmuted, as OBS
    // started.
    QVERIFY(run("Hide"));
    QTRY_VERIFY(!enabled());
    QVERIFY(run("Mute"));
    QTRY_VERIFY(muted());
    QVERIFY(run("Show"));
    QTRY_VERIFY(enabled());
    QVERIFY(run("Unmute"));
    QTRY_VERIFY(!muted());
}

void TestObsStudio::restarted_obs_is_reconnected_with_the_same_ids()
{
    const obs::ObsModel& model = client_->model();
    // The ids are captured before OBS stops, to be compared after the reconnect.
    const int a = model.scene_id("Scene A");
    const int b = model.scene_id("Scene B");
    const int media = model.input_id("Media");

    obs_->stop();
    // The client reports Connecting while OBS is gone; int() makes both sides of QTRY_COMPARE the
    // same type.
    QTRY_COMPARE(client_->state(), int(SocketClient::Connecting));
    QVERIFY2(obs_->start(), qPrintable(obs_->error()));
    QVERIFY2(wait_identified(), qPrintable(obs_->log()));
    QTRY_COMPARE(model.scene_ids().size(), 2);
    QCOMPARE(model.scene_id("Scene A"), a);
    QCOMPARE(model.scene_id("Scene B"), b);
    QCOMPARE(model.input_id("Media"), media);
    QTRY_COMPARE(model.scene(a)->status, quint32(obs::Entry::ItemsLoaded));
    // The probe's socket went down with the old OBS, so it has to be opened again.
    QVERIFY(probe_.open(obs_->url()));

    // The plugin reconnected too: its racks act on the new OBS.
    QVERIFY(NodeRig::wait_for([&] { return !rig_->labels("go").contains("Connecting to OBS…"); }, obs_start_ms));
    // Leaves Scene B on program, the scene the next test renames.
    QVERIFY(run("Go"));
    QTRY_COMPARE(probe_.ask("GetCurrentProgramScene").value("currentProgramSceneName").toString(), QString("Scene B"));
}

void TestObsStudio::scene_renamed_in_obs_renames_the_bound_node()
{
    const obs::ObsModel& model = client_->model();
    const int b = model.scene_id("Scene B");
    QCOMPARE(rig_->node_name("bound"), QString(R"(If scene "Scene B" is active)"));
    // The response is not checked; the effect is read from the model and the node name instead.
    probe_.ask("SetSceneName", {{"sceneName", "Scene B"}, {"newSceneName", "Outro"}});
    // A rename keeps the scene's id: b is now found as "Outro", and the old name returns -1.
    QTRY_COMPARE(model.scene_id("Outro"), b);
    QCOMPARE(model.scene_id("Scene B"), -1);
    QVERIFY(NodeRig::wait_for([&] { return rig_->node_name("bound") == R"(If scene "Outro" is active)"; }));
}

void TestObsStudio::password_of_obs_is_asked_for_and_accepted()
{
    obs_->stop();
    // The password holds a non-ASCII character, so its encoding is exercised on both clients.
    QVERIFY2(obs_->start("s3cret ü"), qPrintable(obs_->error()));
    QVERIFY(QTest::qWaitFor([&] { return client_->state() == SocketClient::NeedsPassword; }, obs_start_ms));
    // After the password is set, the client identifies without being reconnected by the test.
    client_->set_password("s3cret ü");
    QVERIFY2(wait_identified(), qPrintable(obs_->log()));

    // The plugin's page asks for it; confirmed preferences hand it over.
    QVERIFY(NodeRig::wait_for([&] {
        return luma::test::obs_preference_labels(*rig_).value(0) == "OBS asks for the websocket server's password.";
    }));
    luma_store_set_string(luma::test::obs_preferences(*rig_), "password", "s3cret ü");
    luma::test::confirm_obs_preferences(*rig_);
    QVERIFY(NodeRig::wait_for([&] { return luma::test::obs_preference_labels(*rig_).value(0) == "Connected to OBS."; }));
    // The plugin keeps the password it was handed in preferences, byte for byte.
    QCOMPARE(luma::test::saved_obs_password(*rig_), QByteArray("s3cret ü"));
}

// QTEST_MAIN supplies main and the application object; the .moc include is needed because
// TestObsStudio declares Q_OBJECT in this .cpp.
QTEST_MAIN(TestObsStudio)
#include "tst_obs_studio.moc"
