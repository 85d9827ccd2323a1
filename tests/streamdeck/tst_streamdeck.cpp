// The Stream Deck plugin loaded by the host's loader, its bridge driven by real websocket
// clients on 127.0.0.1: linking, titles, the keys' highlight, key presses, bad input, web
// pages refused, a busy port, the loopback-only listener and the install button.
#include "bridge_rig.h"
#include "package_opener.h"

#include "engine/node_manager.h"
#include "engine/project_manager.h"
#include "engine/property_surface.h"
#include "lui/page.h"
#include "model/property_collection.h"
#include "pluginhost/plugin_messages.h"
#include "support/log_capture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibrary>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace luma;
using test::Companion;
using test::key_kind;
using test::LogCapture;
using test::NodeRig;

namespace {

// Stored property names are the kind id, a dot and the field name, so the snapshot lookups below
// use prefix + "key id".
const QString prefix = QString::fromLatin1(key_kind) + u'.';

// A node already linked to key "K1" titled "Scene", with a child that logs what it fires.
QList<test::RackSpec> linked_rack()
{
    // Each property is given as name, type and value; the node is loaded already linked, with no
    // press needed.
    return {{"R", {{"k", key_kind,
                    {{"key id", "string", "K1"}, {"key title", "string", "Scene"}},
                    {{"p", "test.pass"}}}}}};
}

void click(NodeRig& rig, const QString& node, const QString& button)
{
    QPushButton* found = rig.button(node, button);
    // On failure QVERIFY2 records it and returns from this helper only.
    QVERIFY2(found, qPrintable(node + ": no button " + button));
    QTest::mouseClick(found, Qt::LeftButton);
}

QStringList bridge_lines(const QStringList& lines)
{
    // Keeps only the bridge's own lines, so other log output cannot disturb the exact comparisons.
    return lines.filter(QRegularExpression("^Stream deck"));
}

QMessageBox* shown_message_box()
{
    // Finds a visible message box among the top-level widgets; the busy-port test uses it to check
    // that the plugin opened none of its own.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The preferences page's install button, shown.
QPushButton* install_button(NodeRig& rig)
{
    auto* plugin = reinterpret_cast<pluginhost::Plugin*>(rig.plugin("io.ostrand.streamdeck"));
    engine::PropertySurface& surface = plugin->preferences->surface();
    // Attaching the page and invalidating the surface lets the rig show it; the button exists only
    // once shown, so it is polled.
    lui::attach_collection_page(surface, plugin->preferences->commands());
    surface.invalidate();
    QPushButton* install = nullptr;
    // The wait's result is not checked here; on timeout install stays null, and the callers verify
    // it.
    NodeRig::wait_for([&] {
        for (QPushButton* button : rig.shown(surface)->findChildren<QPushButton*>()) {
            if (button->text() == "Install the Stream Deck plugin")
                install = button;
        }
        return install != nullptr;
    });
    return install;
}

QString package_path()
{
    // The package is expected in the same folder as the plugin library.
    return QFileInfo(STREAMDECK_PLUGIN).path() + "/io.ostrand.streamdeck.streamDeckPlugin";
}

// Takes the URLs the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Invokable so setUrlHandler can reach it by the name "open"; it records each URL instead of
    // launching a program.
    Q_INVOKABLE void open(const QUrl& url) { urls << url; }
    QList<QUrl> urls;
};

} // namespace

class TestStreamDeck : public QObject {
    Q_OBJECT
private slots:
    void linking_then_pressing_fires_the_rack()
    {
        // Each test gets its own port, which its rig's bridge listens on.
        const quint16 port = test::free_port();
        NodeRig rig({{"R", {{"k", key_kind, {}, {{"p", "test.pass"}}}, {"after", "test.pass"}}}},
                    test::streamdeck_plugin(port));
        Companion deck(port);
        QVERIFY(deck.connect_now());
        QCOMPARE(rig.labels("k"), QStringList({"Not linked to a key."}));
        QCOMPARE(rig.node_name("k"), "On Stream Deck key pressed");

        click(rig, "k", "Link to a key");
        QVERIFY(NodeRig::wait_for([&] { return deck.received.size() == 1; }));
        // The bridge's message is indented JSON, so the whole frame is compared as text.
        QCOMPARE(deck.received[0], "{\n    \"type\": \"highlight\"\n}\n");
        QVERIFY(NodeRig::wait_for([&] { return rig.labels("k").contains("Press a Stream Deck key to link it…"); }));

        // The press that links fires nothing.
        deck.send("activate", "K1", "Scene");
        // Linking ends on the first press, which sends unhighlight: two messages in all.
        QVERIFY(NodeRig::wait_for([&] { return deck.types().size() == 2; }));
        QCOMPARE(deck.types(), QStringList({"highlight", "unhighlight"}));
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == "On Stream Deck key \"Scene\" pressed"; }));
        // The title, then its field label.
        QVERIFY(NodeRig::wait_for([&] { return rig.labels("k") == QStringList({"Scene", "Linked to"}); }));
        QCOMPARE(rig.log, QStringList());

        deck.send("activate", "K1", "Scene");
        // Once linked, a press fires the node, which passes the event to p and then to its sibling
        // after.
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 2; }));
        QCOMPARE(rig.log, QStringList({"p:event:", "after:event:"}));
        // The event p received carries the key's id and title as keys.
        QCOMPARE(rig.keys[0], QStringList({"streamdeck key id=K1", "streamdeck key title=Scene"}));

        // A linked key renamed on the Stream Deck renames the node; the project keeps both.
        deck.send("set_title", "K1", "Live");
        // K2 is linked to no node, so only the title sent for K1 reaches the node.
        deck.send("set_title", "K2", "Other");
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == "On Stream Deck key \"Live\" pressed"; }));
        // The snapshot is what the project saves: the id unchanged and the new title.
        const auto stored = rig.manager("k").snapshot();
        QCOMPARE(stored->find(prefix + "key id")->value().as_string(), "K1");
        QCOMPARE(stored->find(prefix + "key title")->value().as_string(), "Live");
    }

    void linking_and_titles_from_the_deck_are_edits()
    {
        const quint16 port = test::free_port();
        NodeRig rig({{"R", {{"k", key_kind, {}, {{"p", "test.pass"}}}}}}, test::streamdeck_plugin(port));
        // Each emission is one edit to the project's saved state, carrying the node's id.
        QSignalSpy edits(&rig.project_manager(), &engine::ProjectManager::node_saved_state_changed);
        Companion deck(port);
        QVERIFY(deck.connect_now());
        click(rig, "k", "Link to a key");
        QCOMPARE(edits.count(), 0); // waiting for a press is not saved
        deck.send("activate", "K1", "Scene");
        // The press that links is the first edit, made to k.
        QVERIFY(NodeRig::wait_for([&] { return edits.count() == 1; }));
        QCOMPARE(edits[0][0].toUuid(), rig.id("k"));
        // A press with the same title changes nothing; a new title does.
        deck.send("activate", "K1", "Scene");
        deck.send("set_title", "K1", "Live");
        QVERIFY(NodeRig::wait_for([&] { return edits.count() == 2; }));
        deck.send("set_title", "K2", "Other");
        // Neither K2's title nor a press with the already stored title is an edit; waiting for
        // that press to fire puts both before the count check.
        deck.send("activate", "K1", "Live");
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        QCOMPARE(edits.count(), 2);
        click(rig, "k", "Unlink");
        // Unlinking is the third edit.
        QVERIFY(NodeRig::wait_for([&] { return edits.count() == 3; }));
    }

    void two_nodes_linking_are_both_linked_by_the_first_press()
    {
        const quint16 port = test::free_port();
        NodeRig rig({{"R", {{"a", key_kind, {}, {{"pa", "test.pass"}}},
                            {"b", key_kind, {}, {{"pb", "test.pass"}}}}}},
                    test::streamdeck_plugin(port));
        Companion deck(port);
        QVERIFY(deck.connect_now());
        click(rig, "a", "Link to a key");
        click(rig, "b", "Link to a key");
        // Waiting on b's label ensures both clicks took effect before any press.
        QVERIFY(NodeRig::wait_for([&] { return rig.labels("b").contains("Press a Stream Deck key to link it…"); }));

        // K2 links both nodes at once; K3 arrives after linking has ended and links nothing.
        deck.send("activate", "K2", "Two");
        deck.send("activate", "K3", "Three");
        QVERIFY(NodeRig::wait_for([&] { return deck.types().size() == 2; }));
        // Gives any stray messages time to arrive before the exact comparison.
        QTest::qWait(100);
        // Two nodes linking still give one highlight and one unhighlight.
        QCOMPARE(deck.types(), QStringList({"highlight", "unhighlight"}));
        deck.send("activate", "K2", "Two");
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 2; }));
        QTest::qWait(100);
        // One press of K2 fires both nodes, each passing it to its own child once.
        QCOMPARE(rig.log, QStringList({"pa:event:", "pb:event:"}));
    }

    void key_titles_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("titled") << QByteArray("Scene") << "On Stream Deck key \"Scene\" pressed"
                                << QStringList({"Scene", "Linked to"});
        // An empty title and one of only blanks and line breaks both count as no title, and the
        // label collapses to a single line.
        QTest::newRow("no title") << QByteArray("") << "On Stream Deck key without a title pressed"
                                  << QStringList({"Linked to a key without a title."});
        QTest::newRow("blank title") << QByteArray(" \n ") << "On Stream Deck key without a title pressed"
                                     << QStringList({"Linked to a key without a title."});
    }

    void key_titles()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, name);
        QFETCH(QStringList, labels);
        const quint16 port = test::free_port();
        NodeRig rig({{"R", {{"k", key_kind}}}}, test::streamdeck_plugin(port));
        Companion deck(port);
        QVERIFY(deck.connect_now());
        click(rig, "k", "Link to a key");
        // The press must come after linking has started, or it would link nothing.
        QVERIFY(NodeRig::wait_for([&] { return deck.types() == QStringList({"highlight"}); }));
        deck.send("activate", "K1", title);
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == name; }));
        QVERIFY(NodeRig::wait_for([&] { return rig.labels("k") == labels; }));

        // Given a title on the deck, the node takes it.
        deck.send("set_title", "K1", "Live");
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == "On Stream Deck key \"Live\" pressed"; }));
    }

    void keys_stay_highlighted_while_any_node_links()
    {
        const quint16 port = test::free_port();
        // Held by pointer so the rig can be destroyed mid-test with reset.
        auto rig = std::make_unique<NodeRig>(
            QList<test::RackSpec>{{"R", {{"a", key_kind}, {"b", key_kind}}}}, test::streamdeck_plugin(port));
        Companion deck(port);
        QVERIFY(deck.connect_now());
        click(*rig, "a", "Link to a key");
        click(*rig, "b", "Link to a key");
        QVERIFY(NodeRig::wait_for([&] { return deck.types() == QStringList({"highlight"}); }));

        // One of two cancels: the other still waits, the keys stay lit.
        click(*rig, "a", "Cancel");
        QVERIFY(NodeRig::wait_for([&] { return rig->labels("a").contains("Not linked to a key."); }));
        // A companion that connects meanwhile is told too.
        Companion late(port);
        QVERIFY(late.connect_now());
        QVERIFY(NodeRig::wait_for([&] { return late.types() == QStringList({"highlight"}); }));
        // Time for any unhighlight to arrive; deck must still have only the first highlight.
        QTest::qWait(100);
        QCOMPARE(deck.types(), QStringList({"highlight"}));

        // The last one deleted while it links.
        rig->remove_node("R", "b");
        // Both companions, including the one that joined late, get the unhighlight.
        QVERIFY(NodeRig::wait_for([&] { return deck.types().size() == 2 && late.types().size() == 2; }));
        QCOMPARE(deck.types(), QStringList({"highlight", "unhighlight"}));
        QCOMPARE(late.types(), QStringList({"highlight", "unhighlight"}));

        // Shut down while linking: the keys go dark before the connection ends.
        click(*rig, "a", "Link to a key");
        QVERIFY(NodeRig::wait_for([&] { return deck.types().size() == 3; }));
        // Destroying the rig shuts the plugin down with a still waiting.
        rig.reset();
        QVERIFY(NodeRig::wait_for([&] { return deck.socket.state() == QAbstractSocket::UnconnectedState; }));
        // The unhighlight arrives before the socket closes.
        QCOMPARE(deck.types(), QStringList({"highlight", "unhighlight", "highlight", "unhighlight"}));
    }

    void web_pages_are_refused_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::newRow("a web site") << "https://streams.example";
        // A page opened from a file sends the literal origin "null".
        QTest::newRow("a file opened in a browser") << "null";
    }

    void web_pages_are_refused()
    {
        QFETCH(QString, origin);
        const quint16 port = test::free_port();
        NodeRig rig({{"R", {{"k", key_kind, {}, {{"p", "test.pass"}}}}}}, test::streamdeck_plugin(port));
        click(rig, "k", "Link to a key");

        LogCapture log;
        // The origin given here goes into the handshake's Origin header.
        QWebSocket page(origin);
        page.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        QVERIFY(NodeRig::wait_for([&] { return !bridge_lines(log.lines).isEmpty(); }));
        // After a further 100 ms there must still be exactly one bridge line, the refusal.
        QTest::qWait(100);
        QCOMPARE(bridge_lines(log.lines),
                 QStringList("Stream deck refused a connection from a web page (origin " + origin + ")"));
        QVERIFY(page.state() != QAbstractSocket::ConnectedState);
        // Sent on a refused socket; the node still waits, so nothing linked it.
        page.sendTextMessage(R"({"type": "activate", "key": "FAKE", "title": "Fake"})");
        QTest::qWait(100);
        QVERIFY(rig.labels("k").contains("Press a Stream Deck key to link it…"));

        // The companion, which sends no origin, links.
        Companion deck(port);
        QVERIFY(deck.connect_now());
        deck.send("activate", "K1", "Scene");
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == "On Stream Deck key \"Scene\" pressed"; }));
    }

    void stored_key_fires_unknown_key_does_not_and_unlink_forgets()
    {
        const quint16 port = test::free_port();
        NodeRig rig(linked_rack(), test::streamdeck_plugin(port));
        // The name comes from the stored title, before any companion connects.
        QCOMPARE(rig.node_name("k"), "On Stream Deck key \"Scene\" pressed");
        Companion deck(port);
        QVERIFY(deck.connect_now());

        // K7 belongs to no node and fires nothing; K1 fires once and its new title renames the
        // node.
        deck.send("activate", "K7", "Elsewhere");
        deck.send("activate", "K1", "Renamed");
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        QTest::qWait(100);
        QCOMPARE(rig.keys, QList<QStringList>({{"streamdeck key id=K1", "streamdeck key title=Renamed"}}));
        QCOMPARE(rig.node_name("k"), "On Stream Deck key \"Renamed\" pressed");

        click(rig, "k", "Unlink");
        QVERIFY(NodeRig::wait_for([&] { return rig.node_name("k") == "On Stream Deck key pressed"; }));
        QVERIFY(NodeRig::wait_for([&] { return rig.labels("k") == QStringList({"Not linked to a key."}); }));
        // After Unlink the stored id is gone, so K1 no longer fires and the log stays at one.
        deck.send("activate", "K1", "Renamed");
        QTest::qWait(100);
        QCOMPARE(rig.log.size(), 1);

        // The last node going takes the server with it, which closes its clients normally.
        rig.remove_node("R", "k");
        QVERIFY(NodeRig::wait_for([&] { return deck.socket.state() == QAbstractSocket::UnconnectedState; }));
        // The server closed the connection with the normal close code rather than dropping it.
        QCOMPARE(deck.socket.closeCode(), QWebSocketProtocol::CloseCodeNormal);
    }

    void bad_input_is_logged_and_ignored_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("line");
        // The parser's error text follows the colon, so only the start of the line is compared.
        QTest::newRow("malformed JSON") << QByteArray(R"({"type": "activate", "key": )") << false
                                        << "Stream deck received a message that is not a JSON object: ";
        QTest::newRow("not an object") << QByteArray(R"(["activate", "K1"])") << false
                                       << "Stream deck received a message that is not a JSON object: not an object";
        QTest::newRow("unknown type") << QByteArray(R"({"type": "press", "key": "K1"})") << false
                                      << "Stream deck received unknown message type press";
        QTest::newRow("activate without a key") << QByteArray(R"({"type": "activate", "title": "T"})")
                                                << false << "Stream deck received activate without a key; ignored";
        QTest::newRow("set_title without a key") << QByteArray(R"({"type": "set_title", "key": ""})")
                                                 << false << "Stream deck received set_title without a key; ignored";
        // 33 is the byte length of this JSON text; the bridge does not read binary frames.
        QTest::newRow("binary frame") << QByteArray(R"({"type": "activate", "key": "K1"})") << true
                                      << "Stream deck received a binary message of 33 bytes; ignored";
        // The bridge drops the connection; the reason follows the colon.
        QTest::newRow("1 MB message") << QByteArray(1024 * 1024, ' ') << false
                                      << "Stream deck client disconnected: ";
    }

    void bad_input_is_logged_and_ignored()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, binary);
        QFETCH(QString, line);
        const quint16 port = test::free_port();
        QList<test::RackSpec> racks = linked_rack();
        // A second, unlinked node l is added to the linked rack, so one node waits to link while k
        // is linked.
        racks[0].nodes.append(test::NodeSpec{"l", key_kind});
        NodeRig rig(racks, test::streamdeck_plugin(port));
        Companion bad(port);
        QVERIFY(bad.connect_now());
        // With l waiting, a bad message that carried a key could link it; l still waiting
        // afterwards shows it was ignored.
        click(rig, "l", "Link to a key");
        QVERIFY(NodeRig::wait_for([&] { return bad.types() == QStringList({"highlight"}); }));

        // Created after setup, so it captures only what the bad message causes.
        LogCapture log;
        if (binary)
            bad.socket.sendBinaryMessage(message);
        else
            bad.send(message);
        QVERIFY(NodeRig::wait_for([&] { return !bridge_lines(log.lines).isEmpty(); }));
        QCOMPARE(bridge_lines(log.lines).size(), 1);
        QVERIFY2(bridge_lines(log.lines)[0].startsWith(line), qPrintable(bridge_lines(log.lines)[0]));

        // Nothing was linked or fired, and the server still serves.
        QVERIFY(rig.labels("l").contains("Press a Stream Deck key to link it…"));
        QCOMPARE(rig.log, QStringList());
        // Removing l ends linking, so the press below is an ordinary press of k's key; a new
        // client shows the server survived even a dropped connection.
        rig.remove_node("R", "l");
        Companion good(port);
        QVERIFY(good.connect_now());
        good.send("activate", "K1", "Scene");
        QVERIFY(NodeRig::wait_for([&] { return rig.log == QStringList({"p:event:"}); }));
    }

    void busy_port_is_reported_and_a_later_start_succeeds()
    {
        // Holds the port, so the bridge's listen fails.
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        const quint16 port = squatter.serverPort();
        LogCapture log(QtInfoMsg);
        // The host shows it; no box of the plugin's own, no waiting inside the node's creation.
        QList<pluginhost::PluginMessage> messages;
        // Records each message in place of showing it; 0u is returned as the button result.
        pluginhost::set_message_presenter([&messages](const pluginhost::PluginMessage& message) {
            messages << message;
            return 0u;
        });
        NodeRig rig(linked_rack(), test::streamdeck_plugin(port));
        // Cleared right after the rig starts, so only messages from startup are recorded.
        pluginhost::set_message_presenter({});
        QCOMPARE(bridge_lines(log.take()),
                 QStringList({"Stream deck failed to start server: The bound address is already in use"}));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].plugin, "io.ostrand.streamdeck");
        QCOMPARE(messages[0].level, LUMA_MESSAGE_ERROR);
        QCOMPARE(messages[0].title, QString());
        QCOMPARE(messages[0].text, "The Stream Deck bridge could not start: The bound address is already in use");
        QCOMPARE(messages[0].buttons, LUMA_BUTTON_OK);
        QVERIFY(!messages[0].wait);
        // No waiting and no visible box: node creation did not block on the report.
        QVERIFY(!shown_message_box());

        squatter.close();
        // Removing the last node takes the failed bridge down; processing events lets that finish
        // before a new node starts the bridge again on the now free port.
        rig.remove_node("R", "k");
        QCoreApplication::processEvents();
        rig.add_node("R", "again", key_kind);
        QCOMPARE(bridge_lines(log.take()),
                 QStringList({QStringLiteral("Stream deck server is listening on 127.0.0.1:%1").arg(port)}));
        Companion deck(port);
        QVERIFY(deck.connect_now());
    }

    void preferences_button_opens_the_companion_package()
    {
        // An empty rack: the preferences page works with no nodes.
        NodeRig rig({{"R", {}}}, test::streamdeck_plugin(test::free_port()));
        QPushButton* install = install_button(rig);
        QVERIFY(install);

        UrlCatcher desktop;
        // File URLs go to desktop.open instead of a real program; the handler is unset before
        // QVERIFY, which would return early.
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        QTest::mouseClick(install, Qt::LeftButton);
        const bool opened = NodeRig::wait_for([&] { return !desktop.urls.isEmpty(); });
        QDesktopServices::unsetUrlHandler("file");
        QVERIFY(opened);
        QCOMPARE(desktop.urls, QList<QUrl>({QUrl::fromLocalFile(package_path())}));
    }

    void package_the_desktop_cannot_open_is_shown_in_its_folder()
    {
        NodeRig rig({{"R", {}}}, test::streamdeck_plugin(test::free_port()));
        // Resolving the exported symbol gives the hooks of the loaded plugin, which the test swaps
        // out.
        const auto get = reinterpret_cast<streamdeck::Desktop* (*)()>(
            QLibrary(STREAMDECK_PLUGIN).resolve("streamdeck_desktop"));
        QVERIFY(get);
        streamdeck::Desktop& desktop = *get();
        const streamdeck::Desktop real = desktop;
        // The real hooks are put back when the test leaves, whatever its outcome.
        const auto restore = qScopeGuard([&] { desktop = real; });
        QStringList opened;
        QStringList shown;
        // Returning false means the desktop could not open the file, which leads the plugin to
        // show its folder instead.
        desktop.open = [&](const QString& file) {
            opened << file;
            return false;
        };
        desktop.show_in_folder = [&](const QString& file) { shown << file; };

        QPushButton* install = install_button(rig);
        QVERIFY(install);
        LogCapture log;
        // The host shows the box; the plugin only says what it holds.
        QList<pluginhost::PluginMessage> messages;
        pluginhost::set_message_presenter([&messages](const pluginhost::PluginMessage& message) {
            messages << message;
            return 0u;
        });
        // Unsets the presenter even if a check below fails and returns early.
        const auto unset = qScopeGuard([] { pluginhost::set_message_presenter({}); });
        QTest::mouseClick(install, Qt::LeftButton);
        QVERIFY(NodeRig::wait_for([&] { return !messages.isEmpty(); }));
        // One attempt to open the package, then one showing of it in its folder.
        QCOMPARE(opened, QStringList(package_path()));
        QCOMPARE(shown, QStringList(package_path()));
        QCOMPARE(bridge_lines(log.lines), QStringList("Stream deck could not open " + package_path() + " with the desktop's handler"));
        QCOMPARE(messages.size(), 1);
        // An info message, not an error.
        QCOMPARE(messages[0].level, LUMA_MESSAGE_INFO);
        QCOMPARE(messages[0].title, "Install the Stream Deck plugin");
        QCOMPARE(messages[0].text, "No program on this computer opens the Stream Deck plugin package, so its "
                                   "folder is shown instead. To install the plugin, open the package with the "
                                   "Stream Deck software: double-click " + package_path() + " on the computer "
                                   "that runs Stream Deck (copy it there first if that is another computer).");
        QVERIFY(!messages[0].wait);
    }

    void listens_on_loopback_only()
    {
        QHostAddress outside;
        // Takes a non-loopback IPv4 address of this machine; with none the test is skipped.
        for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                outside = address;
        }
        if (outside.isNull())
            QSKIP("this machine has no address but loopback");
        const quint16 port = test::free_port();
        NodeRig rig(linked_rack(), test::streamdeck_plugin(port));
        QTcpSocket probe;
        probe.connectToHost(outside, port);
        // A connection to that address on the bridge's port must fail within 3 s.
        QVERIFY(!probe.waitForConnected(3000));
        Companion deck(port);
        QVERIFY(deck.connect_now());
    }
};

QTEST_MAIN(TestStreamDeck)
#include "tst_streamdeck.moc"
