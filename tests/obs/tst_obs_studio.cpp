// The OBS client against a real OBS Studio (obs-websocket 5), headless on its own Xvfb:
// scene switches, item visibility and muting change OBS's state, as read back over a second
// websocket connection; a rename keeps the model id; OBS stopped and started again is
// reconnected to with the same ids.
#include "obs_studio.h"
#include "socket_client.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <QWebSocket>

using luma::test::ObsStudio;
using obs::SocketClient;

namespace {

// OBS starts in a few seconds here; a slow machine gets far more.
constexpr int obs_start_ms = 60000;

// A second, independent websocket client that asks OBS how things stand.
class Probe {
public:
    Probe()
    {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
            received_ << QJsonDocument::fromJson(text.toUtf8()).object();
        });
    }

    bool open(const QByteArray& url)
    {
        received_.clear();
        socket_.open(QUrl(QString::fromUtf8("ws://" + url)));
        if (!wait_for(0))
            return false;
        send(1, {{"rpcVersion", 1}, {"eventSubscriptions", 0}});
        return wait_for(2);
    }

    QJsonObject ask(const QString& type, const QJsonObject& data = {})
    {
        send(6, {{"requestType", type},
                 {"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                 {"requestData", data}});
        return wait_for(7) ? last_.value("responseData").toObject() : QJsonObject();
    }

private:
    void send(int op, const QJsonObject& data)
    {
        socket_.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"op", op}, {"d", data}}).toJson(QJsonDocument::Compact)));
    }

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
    QJsonObject last_;
};

} // namespace

class TestObsStudio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void client_loads_obs_scenes_and_inputs();
    void go_to_scene_switches_the_program_scene();
    void scene_item_visibility_and_mute_reach_obs();
    void restarted_obs_is_reconnected_with_the_same_ids();
    void scene_renamed_in_obs_keeps_its_id();

private:
    bool wait_identified();

    std::unique_ptr<ObsStudio> obs_;
    std::unique_ptr<SocketClient> client_;
    Probe probe_;
};

bool TestObsStudio::wait_identified()
{
    return QTest::qWaitFor([&] { return client_->state() == SocketClient::Identified; }, obs_start_ms);
}

void TestObsStudio::initTestCase()
{
    if (!ObsStudio::is_installed())
        QSKIP("OBS Studio with obs-websocket, or Xvfb, is not installed (scripts/setup installs them)");
    obs_ = std::make_unique<ObsStudio>();
    QVERIFY2(obs_->start(), qPrintable(obs_->error()));
    client_ = std::make_unique<SocketClient>();
    client_->set_url(obs_->url());
    QVERIFY2(wait_identified(), qPrintable(obs_->log()));
    QVERIFY(probe_.open(obs_->url()));
}

void TestObsStudio::cleanupTestCase()
{
    client_.reset();
    obs_.reset();
}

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

void TestObsStudio::go_to_scene_switches_the_program_scene()
{
    QSignalSpy changed(&client_->model(), &obs::ObsModel::program_scene_changed);
    client_->set_current_program_scene("Scene B");
    QTRY_COMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toInt(), client_->model().scene_id("Scene A"));
    QCOMPARE(client_->model().program_scene(), client_->model().scene_id("Scene B"));
    QCOMPARE(probe_.ask("GetCurrentProgramScene").value("currentProgramSceneName").toString(),
             QString("Scene B"));
}

void TestObsStudio::scene_item_visibility_and_mute_reach_obs()
{
    const obs::ObsModel& model = client_->model();
    const int color_item = model.scene(model.scene_id("Scene A"))->items[0].scene_item_id;
    const QJsonObject item{{"sceneName", "Scene A"}, {"sceneItemId", color_item}};

    client_->set_scene_item_enabled("Scene A", color_item, false);
    client_->set_input_mute("Media", true);
    QTRY_VERIFY(!probe_.ask("GetSceneItemEnabled", item).value("sceneItemEnabled").toBool(true));
    QTRY_VERIFY(probe_.ask("GetInputMute", {{"inputName", "Media"}}).value("inputMuted").toBool());

    client_->set_scene_item_enabled("Scene A", color_item, true);
    client_->set_input_mute("Media", false);
    QTRY_VERIFY(probe_.ask("GetSceneItemEnabled", item).value("sceneItemEnabled").toBool());
    QTRY_VERIFY(!probe_.ask("GetInputMute", {{"inputName", "Media"}}).value("inputMuted").toBool(true));
}

void TestObsStudio::restarted_obs_is_reconnected_with_the_same_ids()
{
    const obs::ObsModel& model = client_->model();
    const int a = model.scene_id("Scene A");
    const int b = model.scene_id("Scene B");
    const int media = model.input_id("Media");

    obs_->stop();
    QTRY_COMPARE(client_->state(), int(SocketClient::Connecting));
    QVERIFY2(obs_->start(), qPrintable(obs_->error()));
    QVERIFY2(wait_identified(), qPrintable(obs_->log()));
    QTRY_COMPARE(model.scene_ids().size(), 2);
    QCOMPARE(model.scene_id("Scene A"), a);
    QCOMPARE(model.scene_id("Scene B"), b);
    QCOMPARE(model.input_id("Media"), media);
    QTRY_COMPARE(model.scene(a)->status, quint32(obs::Entry::ItemsLoaded));
    QVERIFY(probe_.open(obs_->url()));
}

void TestObsStudio::scene_renamed_in_obs_keeps_its_id()
{
    const obs::ObsModel& model = client_->model();
    const int b = model.scene_id("Scene B");
    probe_.ask("SetSceneName", {{"sceneName", "Scene B"}, {"newSceneName", "Outro"}});
    QTRY_COMPARE(model.scene_id("Outro"), b);
    QCOMPARE(model.scene_id("Scene B"), -1);
}

QTEST_GUILESS_MAIN(TestObsStudio)
#include "tst_obs_studio.moc"
