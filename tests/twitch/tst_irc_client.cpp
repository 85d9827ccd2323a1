// twitch::IrcClient: the pure pieces it is made of (framing, pacing, reconnect waits), then
// the client over real TLS against the test chat server: registration, routing, keep-alive,
// and every way the connection fails.
#include "chat_pacer.h"
#include "irc_client.h"
#include "irc_test_server.h"
#include "line_framer.h"
#include "log_capture.h"
#include "reconnect_delay.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using luma::test::IrcTestServer;
using luma::test::LogCapture;
using twitch::IrcClient;
using twitch::IrcMessage;

namespace {

// A line with each dispatch of the chat tests: the routed signal and the message as sent.
const QByteArray capture = "@badge-info=;color=#FF0000;display-name=Bob;id=m1 :bob!bob@bob.tmi.twitch.tv "
                           "PRIVMSG #ann :hello there\r\n"
                           "@msg-id=resub;msg-param-cumulative-months=5;system-msg=Bob\\ssubscribed! "
                           ":tmi.twitch.tv USERNOTICE #ann :still here\r\n"
                           ":tmi.twitch.tv HOSTTARGET #ann :- 0\r\n"
                           "@ PING\r\n"
                           "@ban-duration=60;target-user-id=7 :tmi.twitch.tv CLEARCHAT #ann :bob\r\n"
                           ":bob!bob@bob.tmi.twitch.tv WHISPER ann :psst\r\n";

// A test chat server and one client that registers as "ann"; records what the client
// announces, in order.
struct Rig {
    // The client is built for the server's own service, so it connects to whatever address and
    // port the server ended up listening on; a server that cannot listen ends the whole run.
    explicit Rig(twitch::IrcClientOptions options = tls_only())
    {
        if (!server.listen())
            qFatal("test chat server cannot listen");
        client = std::make_unique<IrcClient>(server.service(), options);
        record(client.get());
    }

    // Only the TLS settings come from the test server; every other option keeps its default, and
    // tests that tune timeouts start from this.
    static twitch::IrcClientOptions tls_only()
    {
        twitch::IrcClientOptions options;
        options.tls = IrcTestServer::client_tls();
        return options;
    }

    void record(IrcClient* irc)
    {
        // Each state change is appended in order. On reaching Connected the rig itself sends NICK,
        // so "NICK :ann" is the first line the server records on each connection.
        QObject::connect(irc, &IrcClient::state_changed, irc, [this, irc] {
            states << irc->state();
            if (irc->state() == IrcClient::Connected)
                irc->send_raw("NICK :ann");
        });
        QObject::connect(irc, &IrcClient::received_username, irc,
                         [this](const QByteArray& name) { routed << "username " + name; });
        // Pairs each routing signal with a label. A routed message is recorded as "label
        // serialised-message", so tests compare one flat list of bytes.
        const std::pair<void (IrcClient::*)(const IrcMessage&), QByteArray> announced[] = {
            {&IrcClient::received_notice, "notice"},
            {&IrcClient::received_user_notice, "user_notice"},
            {&IrcClient::received_host_target, "host_target"},
            {&IrcClient::received_clear_chat, "clear_chat"},
            {&IrcClient::received_clear_msg, "clear_msg"},
            {&IrcClient::received_user_state, "user_state"},
            {&IrcClient::received_global_user_state, "global_user_state"},
            {&IrcClient::received_room_state, "room_state"},
            {&IrcClient::received_whisper, "whisper"},
            {&IrcClient::received_priv_msg, "priv_msg"},
        };
        for (const auto& [signal, name] : announced) {
            QObject::connect(irc, signal, irc, [this, name](const IrcMessage& message) {
                routed << name + ' ' + message.serialise();
            });
        }
        // The "CAP * ACK :end" marker has params "*", "ACK", "end", so param(2) is "end". No
        // routing signal carries it, so counting it never disturbs `routed`.
        QObject::connect(irc, &IrcClient::received, irc, [this](const IrcMessage& message) {
            if (message.command() == "CAP" && message.param(2) == "end")
                ++ends;
        });
    }

    // Needs the exact connection count as well as Ready, so ready(2) holds only after a second
    // connection has finished its welcome, not while the first one is still up.
    bool ready(qsizetype connection = 1)
    {
        return server.connections() == connection && client->state() == IrcClient::Ready &&
               server.lines().contains("> 376");
    }

    // Sends bytes, then a line the client ignores, and waits for that line.
    void deliver(const QByteArray& bytes)
    {
        // The count is taken before sending. Because the marker follows the bytes on the same
        // stream, a rise means every line ahead of it has already been dispatched.
        const int before = ends;
        server.send(bytes + ":tmi.twitch.tv CAP * ACK :end\r\n");
        QTRY_VERIFY(ends > before);
    }

    IrcTestServer server;
    std::unique_ptr<IrcClient> client;
    QList<int> states;
    // Holds "username <name>" entries and "label serialised" entries, in the order the signals
    // fired.
    QByteArrayList routed;
    // Counts the CAP end markers seen across all connections of this client.
    int ends = 0;
};

// Keeps only the chat lines of the server's record, so registration, JOIN and PING lines do not
// affect comparisons.
QByteArrayList privmsgs(const QByteArrayList& lines)
{
    QByteArrayList chat;
    for (const QByteArray& line : lines) {
        if (line.startsWith("PRIVMSG"))
            chat << line;
    }
    return chat;
}

// How the text serialises depends on the text: "one" goes out bare, "two words" gets a leading
// colon, and ":)" becomes "::)".
IrcMessage chat_line(const QByteArray& text)
{
    IrcMessage message("PRIVMSG");
    message.add_param("#ann");
    message.add_param(text);
    return message;
}

} // namespace

class TestIrcClient : public QObject {
    Q_OBJECT
private slots:
    void reconnect_delay_data();
    void reconnect_delay();
    void framing_data();
    void framing();
    void framing_cap();
    void pacing_data();
    void pacing();

    void registers_and_sends_queued_lines_after_welcome();
    void routes_data();
    void routes();
    void answers_server_ping();
    void one_byte_per_read_dispatches_as_whole();
    void two_and_a_half_messages();
    void missed_pong_reconnects();
    void login_time_out_reconnects_data();
    void login_time_out_reconnects();
    void reconnect_request();
    void server_away_and_back();
    void endless_line_is_capped();
    void chat_lines_wait_for_the_limit();
};

// Delays start at 1000 ms and grow by half each attempt, truncated: 1000, 1500, 2250, 3375, 5062,
// 7593. The next value would be 11390, so it is capped at 8000. A negative attempt gets the first
// delay.
void TestIrcClient::reconnect_delay_data()
{
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("delay");
    QTest::newRow("first") << 0 << 1000;
    QTest::newRow("second") << 1 << 1500;
    QTest::newRow("third") << 2 << 2250;
    QTest::newRow("fifth") << 4 << 5062;
    QTest::newRow("sixth") << 5 << 7593;
    QTest::newRow("capped") << 6 << 8000;
    QTest::newRow("far beyond") << 1000000 << 8000;
    QTest::newRow("negative") << -3 << 1000;
}

void TestIrcClient::reconnect_delay()
{
    QFETCH(int, attempt);
    QTEST(twitch::reconnect_delay_ms(attempt), "delay");
}

void TestIrcClient::framing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("rest");

    // Splitting on '\n' gives six lines plus an empty tail. mid(0, 6) drops the tail, and
    // framing() chops the '\r' left on each line. The invalid "@ PING" is still a line at this
    // level.
    QTest::newRow("capture") << capture << QByteArrayList(capture.split('\n').mid(0, 6)) << QByteArray();
    QTest::newRow("two and a half") << QByteArray("A\r\nB\r\nC") << QByteArrayList{"A", "B"} << QByteArray("C");
    // Only the CR LF pair ends a line; a lone LF or CR stays inside the line.
    QTest::newRow("bare LF and CR stay in the line") << QByteArray("A\nB\rC\r\n") << QByteArrayList{"A\nB\rC"}
                                                     << QByteArray();
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nX\r\n") << QByteArrayList{"", "", "X"} << QByteArray();
    // A trailing CR is held back because an LF may follow. Once "\r\n" is appended, the line is
    // "A\r".
    QTest::newRow("CR ends the bytes") << QByteArray("A\r") << QByteArrayList{} << QByteArray("A\r");
}

// Every way of cutting the bytes into reads yields the same lines: whole, one byte per read,
// and pieces of three.
void TestIrcClient::framing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, rest);
    // Only the capture row carries a trailing CR on its expected lines; chop(0) leaves the other
    // rows untouched.
    for (auto& line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    for (const qsizetype piece : {bytes.size(), qsizetype(1), qsizetype(3)}) {
        twitch::LineFramer framer(1024);
        QByteArrayList taken;
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            // The last piece is cut short, e.g. "A\r\nB\r\nC" in threes reads "A\r\n", "B\r\n",
            // "C".
            framer.append(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
            QByteArrayView line;
            while (framer.next(line))
                taken << line.toByteArray();
        }
        QCOMPARE(taken, lines);
        // What is left comes out whole once its terminator arrives.
        framer.append("\r\n");
        QByteArrayView line;
        // The remainder must come out as one line even when it is empty, so next() succeeds for
        // every row.
        QVERIFY(framer.next(line));
        QCOMPARE(line.toByteArray(), rest);
    }
}

// A cap of 8 bytes: eight pending bytes are within it and the ninth overflows. Overflow only sets
// a flag; the line still comes out whole, and the flag reads false once only "short" (5 bytes) is
// pending.
void TestIrcClient::framing_cap()
{
    twitch::LineFramer framer(8);
    framer.append("12345678");
    QVERIFY(!framer.overflowing());
    framer.append("9");
    QVERIFY(framer.overflowing());
    framer.append("\r\nshort");
    QByteArrayView line;
    QVERIFY(framer.next(line));
    QCOMPARE(line, QByteArrayView("123456789"));
    QVERIFY(!framer.overflowing());
}

// Each row allows `limit` lines per sliding `window` of ms.
void TestIrcClient::pacing_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("window");
    // "time:count" pushes count lines at time.
    QTest::addColumn<QStringList>("pushes");
    QTest::addColumn<QList<qint64>>("sent_at");

    QTest::newRow("under the limit") << 3 << 1000 << QStringList{"0:2", "500:1"} << QList<qint64>{0, 0, 500};
    // With five lines at 0, three go at once; the other two wait until 1000, when the first three
    // leave the window.
    QTest::newRow("burst over the limit") << 3 << 1000 << QStringList{"0:5"} << QList<qint64>{0, 0, 0, 1000, 1000};
    // Lines sent at 0, 400 and 800 fill the window. The two pushed at 900 go at 1000 and 1400, as
    // the lines sent at 0 and 400 expire.
    QTest::newRow("window slides") << 3 << 1000 << QStringList{"0:1", "400:1", "800:1", "900:2"}
                                   << QList<qint64>{0, 400, 800, 1000, 1400};
    // After a quiet spell the old sends no longer count. Two of the three lines pushed at 5000 go
    // at once, and the third goes at 6000.
    QTest::newRow("quiet window forgets") << 2 << 1000 << QStringList{"0:2", "5000:3"}
                                          << QList<qint64>{0, 0, 5000, 5000, 6000};
    // Of 100 lines pushed at 0, 90 go at 0. The other 10, plus the one pushed at 29999, all go at
    // 30000, so 11 in all.
    QTest::newRow("chat service limit") << 90 << 30000 << QStringList{"0:100", "29999:1"}
                                        << (QList<qint64>(90, 0) << QList<qint64>(11, 30000));
}

// A fake clock steps from push to push and to each wait the pacer asks for; every line goes,
// in order, at the expected time.
void TestIrcClient::pacing()
{
    QFETCH(int, limit);
    QFETCH(int, window);
    QFETCH(QStringList, pushes);
    twitch::ChatPacer pacer(limit, window);
    QList<qint64> sent_at;
    QByteArrayList sent;
    int pushed = 0;
    qint64 now = 0;
    const auto send_ready = [&] {
        for (const QByteArray& line : pacer.take_ready(now)) {
            sent << line;
            sent_at << now;
        }
    };
    for (const QString& push : pushes) {
        const qint64 at = push.section(':', 0, 0).toLongLong();
        // A negative wait means nothing is queued. Otherwise the clock jumps wait by wait, sending
        // at each step, as long as the next send time falls before the coming push.
        while (pacer.wait(now) >= 0 && now + pacer.wait(now) < at) {
            now += pacer.wait(now);
            send_ready();
        }
        now = at;
        for (int i = push.section(':', 1).toInt(); i > 0; --i)
            pacer.push(QByteArray::number(pushed++));
        send_ready();
    }
    // After the last push the clock keeps stepping until the queue is empty.
    while (pacer.wait(now) >= 0) {
        now += pacer.wait(now);
        send_ready();
    }
    QTEST(sent_at, "sent_at");
    QCOMPARE(sent.size(), pushed);
    // Lines are numbered in push order, so comparing against indices checks that nothing was
    // reordered or dropped.
    for (int i = 0; i < pushed; ++i)
        QCOMPARE(sent[i], QByteArray::number(i));
}

void TestIrcClient::registers_and_sends_queued_lines_after_welcome()
{
    LogCapture log(QtInfoMsg);
    Rig rig;
    // Both lines are sent before the client connects. JOIN nonetheless reaches the server ahead of
    // the earlier chat line, as the expected list shows.
    rig.client->send(chat_line("early bird"));
    IrcMessage join("JOIN");
    join.add_param("#ann");
    rig.client->send(join);
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    QTRY_COMPARE(rig.server.lines().size(), 4);
    QCOMPARE(rig.server.lines(), (QByteArrayList{"NICK :ann", "> 376", "JOIN #ann", "PRIVMSG #ann :early bird"}));
    // A single clean connection goes through exactly three states.
    QCOMPARE(rig.states, (QList<int>{1, 2, 3}));
    QCOMPARE(rig.routed.first(), "username ann");
    // The client log marks sent lines with "<" and received lines with ">".
    QVERIFY(log.lines.contains("Twitch IRC socket is connecting..."));
    QVERIFY(log.lines.contains("Twitch IRC < PRIVMSG #ann :early bird"));
    QVERIFY(log.lines.contains("Twitch IRC > :tmi.twitch.tv 376 ann >"));
}

void TestIrcClient::routes_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("routed");
    QTest::addColumn<QString>("warning");

    // The trailing "x y" contains a space, so the serialised message keeps the colon and the
    // expected text equals the line itself.
    const auto server = [](const QByteArray& command) { return ":tmi.twitch.tv " + command + " #ann :x y"; };
    const std::pair<const char*, const char*> routed_by_server[] = {
        {"NOTICE", "notice"},         {"USERNOTICE", "user_notice"}, {"HOSTTARGET", "host_target"},
        {"CLEARCHAT", "clear_chat"},  {"CLEARMSG", "clear_msg"},     {"USERSTATE", "user_state"},
        {"GLOBALUSERSTATE", "global_user_state"}, {"ROOMSTATE", "room_state"},
    };
    for (const auto& [command, name] : routed_by_server)
        QTest::newRow(command) << server(command) << name + (' ' + server(command)) << QString();
    QTest::newRow("chat line") << QByteArray(":bob!bob@bob.tmi.twitch.tv PRIVMSG #ann :hi")
                               << QByteArray("priv_msg :bob!bob@bob.tmi.twitch.tv PRIVMSG #ann hi") << QString();
    QTest::newRow("whisper") << QByteArray(":bob!bob@bob.tmi.twitch.tv WHISPER ann :psst now")
                             << QByteArray("whisper :bob!bob@bob.tmi.twitch.tv WHISPER ann :psst now") << QString();
    // Replies, JOIN and PART reach no routing signal and log no warning.
    for (const char* ignored : {":tmi.twitch.tv 372 ann :motd", ":bob!bob@bob.tmi.twitch.tv JOIN #ann",
                                ":bob!bob@bob.tmi.twitch.tv PART #ann", ":ann.tmi.twitch.tv 366 ann #ann :End"})
        QTest::newRow(ignored) << QByteArray(ignored) << QByteArray() << QString();
    // The warning wording depends on the prefix: a server prefix or no prefix gives "unknown
    // command", while a user prefix names the command and the prefix.
    QTest::newRow("unknown server command") << QByteArray(":tmi.twitch.tv FOO x") << QByteArray()
                                            << "Twitch IRC received unknown command: tmi.twitch.tv FOO";
    QTest::newRow("unknown user command") << QByteArray(":bob!bob@host FOO x") << QByteArray()
                                          << "Twitch IRC received FOO from unknown prefix bob!bob@host";
    QTest::newRow("unknown without prefix") << QByteArray("FOO x") << QByteArray()
                                            << "Twitch IRC received unknown command: FOO";
    QTest::newRow("invalid") << QByteArray("@ PING") << QByteArray()
                             << "Twitch IRC received invalid msg: @ PING\n(error: empty tags declaration)";
}

void TestIrcClient::routes()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, routed);
    QFETCH(QString, warning);
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    // Flushes whatever registration produced, such as the username signal, so clearing `routed`
    // leaves only this row's line. The log capture starts after this for the same reason.
    rig.deliver({});
    rig.routed.clear();
    LogCapture log(QtInfoMsg);
    rig.deliver(line + "\r\n");
    QCOMPARE(rig.routed, routed.isEmpty() ? QByteArrayList() : QByteArrayList{routed});
    QStringList warnings;
    // Only "Twitch IRC received…" lines count, so ordinary traffic logging does not affect the
    // comparison.
    for (const QString& text : log.lines) {
        if (text.startsWith("Twitch IRC received"))
            warnings << text;
    }
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestIrcClient::answers_server_ping()
{
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    // The client must echo the trailing parameter back in its PONG.
    rig.server.send_line("PING :tmi.twitch.tv");
    QTRY_VERIFY(rig.server.lines().contains("PONG :tmi.twitch.tv"));
}

void TestIrcClient::one_byte_per_read_dispatches_as_whole()
{
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    rig.deliver({});
    rig.routed.clear();
    rig.deliver(capture);
    const QByteArrayList whole = std::exchange(rig.routed, {});
    // The capture has six lines, but "@ PING" fails to parse, so five are routed.
    QCOMPARE(whole.size(), 5);
    const int before = rig.ends;
    // The same bytes arrive one byte per write, and the routing must match the whole-read result;
    // the long timeout allows for the many small writes.
    rig.server.send_one_byte_per_write(capture + ":tmi.twitch.tv CAP * ACK :end\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(rig.ends > before, 15000);
    QCOMPARE(rig.routed, whole);
}

void TestIrcClient::two_and_a_half_messages()
{
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    rig.deliver({});
    rig.routed.clear();
    QList<QByteArray> received;
    connect(rig.client.get(), &IrcClient::received, this,
            [&](const IrcMessage& message) { received << message.serialise(); });
    rig.server.send("PRIVMSG #ann :one\r\nPRIVMSG #ann :two\r\nPRIVMSG #ann :th");
    // `received` fires for every parsed message, unlike the labelled routing signals. The half
    // line must stay buffered, and the pause confirms it is not dispatched early.
    QTRY_COMPARE(received.size(), 2);
    QTest::qWait(100);
    QCOMPARE(received.size(), 2);
    rig.server.send("ree\r\n");
    QTRY_COMPARE(received.size(), 3);
    QCOMPARE(received, (QByteArrayList{"PRIVMSG #ann one", "PRIVMSG #ann two", "PRIVMSG #ann three"}));
}

void TestIrcClient::login_time_out_reconnects_data()
{
    // With true, the test server accepts TLS but, being silent, never sends the welcome.
    QTest::addColumn<bool>("tls"); // false: a plain TCP server takes the connection
    QTest::newRow("silent after accept") << false;
    QTest::newRow("silent after TLS") << true;
}

// A server that takes the connection but never finishes the welcome is given up after the
// limit, and the client connects again.
void TestIrcClient::login_time_out_reconnects()
{
    QFETCH(bool, tls);
    QTcpServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost));
    // The sockets are parented to the QTcpServer and never read or written, so the client's login
    // never progresses.
    QList<QTcpSocket*> accepted; // owned by the server, never answered
    connect(&plain, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* socket = plain.nextPendingConnection())
            accepted << socket;
    });
    twitch::IrcClientOptions options = Rig::tls_only();
    options.login_timeout_ms = 300;
    // The rig's own client is never connected here; the rig is used only for its TLS server. A
    // separate client with the short login limit is made below.
    Rig rig(options);
    rig.server.silent = true;
    twitch::ChatService service = rig.server.service();
    if (!tls)
        service.port = plain.serverPort();
    LogCapture log;
    IrcClient client(service, options);
    client.connect_to_server();
    const auto connections = [&] { return tls ? rig.server.connections() : accepted.size(); };
    // A second connection on the chosen server shows that the client gave up on the first and
    // tried again.
    QTRY_VERIFY_WITH_TIMEOUT(connections() >= 2, 10000);
    // 300 ms is reported as "0.3 s", and it must be the first captured line.
    QCOMPARE(log.lines.value(0), "Twitch IRC login took longer than 0.3 s, reconnecting");
    QVERIFY(client.state() != IrcClient::Ready);
}

void TestIrcClient::missed_pong_reconnects()
{
    twitch::IrcClientOptions options = Rig::tls_only();
    options.ping_interval_ms = 200;
    options.pong_timeout_ms = 300;
    Rig rig(options);
    // The client's pings go unanswered, so after 300 ms without a PONG it drops the connection.
    rig.server.answer_pings = false;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    QTRY_VERIFY(rig.server.lines().contains("PING :tmi.twitch.tv"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ready(2), 10000);
    // The drop shows up as a return to the first state, with nothing in between, followed by a
    // full second connection.
    QCOMPARE(rig.states, (QList<int>{1, 2, 3, 1, 2, 3}));
}

void TestIrcClient::reconnect_request()
{
    LogCapture log(QtInfoMsg);
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    // The server's RECONNECT makes the client drop and reconnect on its own; ready(2) waits for
    // the second welcome.
    rig.server.send_line(":tmi.twitch.tv RECONNECT");
    QTRY_VERIFY_WITH_TIMEOUT(rig.ready(2), 10000);
    QVERIFY(log.lines.contains("Twitch IRC received reconnect request."));
    QVERIFY(log.lines.contains("Twitch IRC socket disconnected, reconnecting..."));
}

// While the server is away every attempt is refused; lines sent meanwhile go out after the
// welcome of the connection that succeeds, in order.
void TestIrcClient::server_away_and_back()
{
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    // The client's service keeps this port, so the server must come back on the same one.
    const quint16 port = rig.server.service().port;
    rig.server.stop();
    QTRY_COMPARE(rig.client->state(), int(IrcClient::Connecting));
    for (const char* text : {"one", "two words", ":)"})
        rig.client->send(chat_line(text));
    // The wait is longer than the 1000 ms first delay that reconnect_delay_ms gives, so at least
    // one attempt is refused before the server listens again.
    QTest::qWait(1300);
    QVERIFY(rig.server.listen(port));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ready(2), 15000);
    QTRY_COMPARE(privmsgs(rig.server.lines()).size(), 3);
    const QByteArrayList lines = rig.server.lines();
    // The three chat lines follow the welcome in send order. A colon is added only where the text
    // has a space or starts with one.
    QCOMPARE(lines.mid(lines.indexOf("> 376") + 1),
             (QByteArrayList{"PRIVMSG #ann one", "PRIVMSG #ann :two words", "PRIVMSG #ann ::)"}));
}

void TestIrcClient::endless_line_is_capped()
{
    LogCapture log;
    Rig rig;
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    // 200 KiB with no terminator. The client stops at its 65536-byte cap instead of buffering it
    // all, and reconnects.
    rig.server.send(QByteArray(200 * 1024, 'x'));
    QTRY_VERIFY_WITH_TIMEOUT(rig.ready(2), 10000);
    // At this capture's level the cap warning is the only line recorded.
    QCOMPARE(log.lines, QStringList{"Twitch IRC received a line longer than 65536 bytes, reconnecting"});
}

void TestIrcClient::chat_lines_wait_for_the_limit()
{
    LogCapture log(QtInfoMsg);
    Rig rig;
    twitch::ChatService service = rig.server.service();
    service.chat_limit = 3;
    service.chat_window_ms = 300;
    // This replaces the rig's client, so record() must be called again: the constructor hooked
    // only the old client, which is destroyed here.
    rig.client = std::make_unique<IrcClient>(service, Rig::tls_only());
    rig.record(rig.client.get());
    rig.client->connect_to_server();
    QTRY_VERIFY(rig.ready());
    QByteArrayList expected;
    // Eight lines against a limit of 3 per 300 ms means some must wait. All of them still arrive,
    // in order.
    for (int i = 0; i < 8; ++i) {
        rig.client->send(chat_line(QByteArray::number(i)));
        expected << "PRIVMSG #ann " + QByteArray::number(i);
    }
    QTRY_COMPARE(privmsgs(rig.server.lines()), expected);
    QVERIFY(!log.lines.filter("Twitch IRC send limit reached, chat lines wait").isEmpty());
}

QTEST_GUILESS_MAIN(TestIrcClient)
#include "tst_irc_client.moc"
