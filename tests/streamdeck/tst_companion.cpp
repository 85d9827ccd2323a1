// The companion Stream Deck package end to end: Node.js runs it as the Stream Deck software
// would (its command line, its registration, its events, from a test websocket host playing
// the Stream Deck side), and it reaches the Stream Deck plugin loaded by the host's loader on
// Lumawell's own port. A key press there fires the rack.
#include "bridge_rig.h"

#include "support/log_capture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWebSocketServer>

#include <algorithm>

using namespace luma;
using test::LogCapture;
using test::NodeRig;

namespace {

const QString action = "io.ostrand.streamdeck.trigger";

// The Stream Deck software's side: one plugin connection, every message it sent.
class DeckHost {
public:
    DeckHost()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("the test Stream Deck host does not listen");
        QObject::connect(&server, &QWebSocketServer::newConnection, &server, [this] {
            plugin.reset(server.nextPendingConnection());
            QObject::connect(plugin.get(), &QWebSocket::textMessageReceived, &server,
                             [this](const QString& text) {
                                 received << QJsonDocument::fromJson(text.toUtf8()).object();
                             });
        });
    }

    // Starts the companion the way the Stream Deck software does.
    void start_companion(QProcess& process)
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(NODE_EXECUTABLE, {COMPANION_DIR "/plugin.js", "-port", QString::number(server.serverPort()),
                                        "-pluginUUID", "PLUGIN-UUID", "-registerEvent", "registerPlugin",
                                        "-info", R"({"application": {"platform": "linux"}})"});
    }

    void send(const QString& event, const QString& context, const QJsonObject& payload)
    {
        const QJsonObject message{{"event", event}, {"action", action}, {"context", context},
                                  {"device", "DEVICE"}, {"payload", payload}};
        plugin->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // Waits for a message with this "event" (and context, when given) and takes it.
    QJsonObject take(const QString& event, const QString& context = {})
    {
        QJsonObject found;
        NodeRig::wait_for([&] {
            for (qsizetype i = 0; i < received.size(); ++i) {
                if (received[i].value("event") == event
                    && (context.isEmpty() || received[i].value("context") == context)) {
                    found = received.takeAt(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    QWebSocketServer server{QString(), QWebSocketServer::NonSecureMode};
    std::unique_ptr<QWebSocket> plugin;
    QList<QJsonObject> received;
};

QJsonObject state_payload(int state)
{
    return QJsonObject{{"state", state}};
}

} // namespace

class TestCompanion : public QObject {
    Q_OBJECT
private slots:
    void key_press_travels_from_the_deck_to_the_rack()
    {
        DeckHost deck;
        QProcess companion;
        // Started before Lumawell: it keeps trying until the bridge is there.
        deck.start_companion(companion);
        const QJsonObject registration = deck.take("registerPlugin");
        QCOMPARE(registration.value("uuid"), "PLUGIN-UUID");

        // A new key gets an id of its own, kept in its settings.
        deck.send("willAppear", "ctx1", {{"settings", QJsonObject()}, {"coordinates", QJsonObject{{"column", 0}, {"row", 0}}}});
        const QJsonObject settings = deck.take("setSettings", "ctx1");
        const QString key_id = settings.value("payload").toObject().value("keyId").toString();
        QCOMPARE(QUuid::fromString(key_id).isNull(), false);
        deck.send("titleParametersDidChange", "ctx1",
                  {{"settings", QJsonObject{{"keyId", key_id}}}, {"title", "Go"}});

        // With Lumawell not there yet, a press shows the key's alert.
        deck.send("keyDown", "ctx1", {{"settings", QJsonObject{{"keyId", key_id}}}});
        QCOMPARE(deck.take("showAlert", "ctx1").value("context"), "ctx1");

        LogCapture log(QtDebugMsg);
        NodeRig rig({{"R", {{"k", test::key_kind, {}, {{"p", "test.pass"}}}}}},
                    test::streamdeck_plugin(0));
        QVERIFY(NodeRig::wait_for([&] {
            return log.lines.contains("Stream deck server received incoming connection");
        }));

        // Linking highlights the key; the press links it and ends the highlight.
        QTest::mouseClick(rig.button("k", "Link to a key"), Qt::LeftButton);
        QCOMPARE(deck.take("setState", "ctx1").value("payload").toObject(), state_payload(1));
        const QJsonObject press{{"settings", QJsonObject{{"keyId", key_id}}}, {"state", 1}};
        deck.send("keyDown", "ctx1", press);
        QCOMPARE(deck.take("setState", "ctx1").value("payload").toObject(), state_payload(0));
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == "On Stream Deck key \"Go\" pressed"; }));

        deck.send("keyDown", "ctx1", press);
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        QCOMPARE(rig.keys[0], QStringList({"streamdeck key id=" + key_id, "streamdeck key title=Go"}));

        // After a restart the key keeps its id: no new settings, and its press still fires.
        companion.kill();
        companion.waitForFinished();
        deck.received.clear();
        deck.start_companion(companion);
        deck.take("registerPlugin");
        deck.send("willAppear", "ctx2", {{"settings", QJsonObject{{"keyId", key_id}}}});
        QVERIFY(NodeRig::wait_for([&] {
            return log.lines.count("Stream deck server received incoming connection") == 2;
        }));
        deck.send("keyDown", "ctx2", press);
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 2; }));
        // Sent before the press, so it would be here by now.
        QVERIFY(std::none_of(deck.received.cbegin(), deck.received.cend(), [](const QJsonObject& message) {
            return message.value("event") == "setSettings";
        }));

        // Without the Stream Deck software the companion ends.
        deck.plugin->close();
        QVERIFY(companion.waitForFinished(5000));
    }
};

QTEST_MAIN(TestCompanion)
#include "tst_companion.moc"
