// twitch::TwitchClient against the test chat server over TLS: login with the token kept out of
// the log, the confirmed login, credential changes, the typed events read from each kind of
// line, and the factory that shares one client among the nodes.
#include "irc_test_server.h"
#include "log_capture.h"
#include "twitch_client.h"
#include "twitch_client_factory.h"

#include <QTest>

using luma::test::IrcTestServer;
using luma::test::LogCapture;
using twitch::IrcClient;
using twitch::TwitchClient;

namespace {

QByteArray flag(bool value)
{
    return value ? "1" : "0";
}

// The chat server and a client logged in as "ann"; every event the client emits as text.
struct Rig {
    // Listening has to succeed before the client is built from server.service(), and qFatal ends
    // the whole run if it does not; record() runs before any login, so the first state change is
    // already caught.
    Rig()
    {
        if (!server.listen())
            qFatal("test chat server cannot listen");
        twitch::IrcClientOptions options;
        options.tls = IrcTestServer::client_tls();
        client = std::make_unique<TwitchClient>(server.service(), options);
        record();
    }

    // Each handler turns one signal into a line of text, so a test compares plain byte strings.
    // The client is the context object, so the connections end with it.
    void record()
    {
        TwitchClient* c = client.get();
        // state() is read inside the handler, so each entry is the state the client has just
        // entered. Later checks show 0 is Disconnected and a full login ends in Ready.
        QObject::connect(c, &TwitchClient::state_changed, c, [this] { states << client->state(); });
        QObject::connect(c, &TwitchClient::received_message, c, [this](const twitch::MessageEvent& e) {
            // The text is quoted, so an empty one still shows as '' (the "empty action" row). An
            // untagged line gives an empty id, as the end mark in events_for shows.
            events << "message " + e.id + ' ' + e.login + " whisper=" + flag(e.whisper) + " '" + e.text +
                          "' action=" + flag(e.action) + " highlighted=" + flag(e.highlighted);
        });
        QObject::connect(c, &TwitchClient::received_cheer, c, [this](const twitch::CheerEvent& e) {
            // The emote and bits come from the bits tag, not from the text. "Cheer100 nice" keeps
            // its text, while its emote stays empty.
            events << "cheer " + e.id + ' ' + e.login + " '" + e.text + "' emote=" + e.emote +
                          " bits=" + QByteArray::number(e.bits);
        });
        QObject::connect(c, &TwitchClient::received_hosted, c, [this](const twitch::HostedEvent& e) {
            events << "hosted " + e.channel + ' ' + QByteArray::number(e.viewers) + " auto=" + flag(e.is_auto);
        });
        QObject::connect(c, &TwitchClient::received_hosting, c, [this](const twitch::HostingEvent& e) {
            events << "hosting " + e.channel + ' ' + QByteArray::number(e.viewers);
        });
        // An unhost carries only a viewer count, so the line has no channel.
        QObject::connect(c, &TwitchClient::received_unhost, c,
                         [this](int viewers) { events << "unhost " + QByteArray::number(viewers); });
        // The USERNOTICE signals all go through notice(). Each label here must match the second
        // column of the kinds table in events_data.
        notice(&TwitchClient::received_sub, "sub");
        notice(&TwitchClient::received_resub, "resub");
        notice(&TwitchClient::received_sub_gift, "sub_gift");
        notice(&TwitchClient::received_sub_mystery_gift, "sub_mystery_gift");
        notice(&TwitchClient::received_prime_paid_upgrade, "prime_paid_upgrade");
        notice(&TwitchClient::received_gift_paid_upgrade, "gift_paid_upgrade");
        notice(&TwitchClient::received_anon_gift_paid_upgrade, "anon_gift_paid_upgrade");
        notice(&TwitchClient::received_raided, "raided");
        notice(&TwitchClient::received_announcement, "announcement");
    }

    // USERNOTICE events carry the message: its "login" tag shows it is the one sent.
    template <typename Event>
    void notice(void (TwitchClient::*signal)(const Event&), const QByteArray& name)
    {
        // Event is deduced from the signal's parameter type. name is captured by value because the
        // handler outlives this call.
        QObject::connect(client.get(), signal, client.get(), [this, name](const Event& e) {
            // A notice without a login tag still yields a line, with "(none)" in place of the
            // login. A wrong login then shows as a mismatch in the compared list.
            events << name + ' ' + e.message.tag("login").value_or("(none)");
        });
    }

    // Tests that read events or lines call this first. It returns only once the client is Ready
    // and the server has seen the join.
    void log_in()
    {
        client->set_credentials("ann", "oauth:secret");
        // QTRY_VERIFY keeps the event loop running and polls until both hold or the timeout fails
        // the test.
        QTRY_VERIFY(client->state() == IrcClient::Ready && server.lines().contains("JOIN #ann"));
    }

    // Sends line, then a chat line that marks the end, and returns the events before the mark.
    QByteArrayList events_for(const QByteArray& line)
    {
        // Cleared first, so events left over from the login or an earlier line are not counted.
        events.clear();
        // Both lines go out in one write. Because the mark is handled after the line under test,
        // everything recorded before it belongs to that line.
        server.send(line + "\r\n:zz!zz@zz.tmi.twitch.tv PRIVMSG #ann :end\r\n");
        // Two spaces: the mark has no tags, so its id is empty.
        const QByteArray end = "message  zz whisper=0 'end' action=0 highlighted=0";
        // On timeout a single "(no end mark)" entry is returned, so the events comparison fails
        // and shows why.
        if (!QTest::qWaitFor([&] { return events.contains(end); }))
            return {"(no end mark)"};
        events.removeAll(end);
        return events;
    }

    IrcTestServer server;
    std::unique_ptr<TwitchClient> client;
    QList<int> states;
    QByteArrayList events;
};

} // namespace

class TestTwitchClient : public QObject {
    Q_OBJECT
private slots:
    void logs_in_without_logging_the_token();
    void uses_the_confirmed_login();
    void credentials();
    void refused_login_waits_for_a_new_password();
    void unsafe_texts_stay_one_line_data();
    void unsafe_texts_stay_one_line();
    void events_data();
    void events();
    void factory_shares_one_client();
};

// Info level is captured so that the connect message is among the lines. Because the token check
// filters every captured line, "secret" may appear nowhere, masked or not.
void TestTwitchClient::logs_in_without_logging_the_token()
{
    LogCapture log(QtInfoMsg);
    Rig rig;
    rig.log_in();
    // lines() holds what the server recorded on the current connection, in order. The "> 376"
    // entry sits between NICK and the join.
    QCOMPARE(rig.server.lines(), (QByteArrayList{"CAP REQ :twitch.tv/tags twitch.tv/commands", "PASS :oauth:secret",
                                                 "NICK :ann", "> 376", "JOIN #ann"}));
    QCOMPARE(rig.states, (QList<int>{1, 2, 3}));
    QVERIFY(log.lines.contains("Twitch IRC < PASS :oauth:***"));
    QVERIFY(log.lines.contains("Twitch IRC client connected as ann."));
    QCOMPARE(log.lines.filter("secret"), QStringList());
}

// The server confirms a login other than the requested one. Both the join and later say() calls
// must use the confirmed name, ann_tv.
void TestTwitchClient::uses_the_confirmed_login()
{
    Rig rig;
    rig.server.confirmed_login = "ann_tv";
    rig.client->set_credentials("ann", "oauth:secret");
    QTRY_VERIFY(rig.server.lines().contains("JOIN #ann_tv"));
    QCOMPARE(rig.client->login(), "ann_tv");
    rig.client->say("hi there");
    QTRY_VERIFY(rig.server.lines().contains("PRIVMSG #ann_tv :hi there"));
}

// Passing the same account and token again changes nothing. The 50 ms wait gives any reconnect a
// chance to show before the counts are checked.
void TestTwitchClient::credentials()
{
    Rig rig;
    rig.log_in();
    rig.states.clear();
    rig.client->set_credentials("ann", "oauth:secret");
    QTest::qWait(50);
    QCOMPARE(rig.server.connections(), 1);
    QCOMPARE(rig.states, QList<int>());

    // A renewed token leaves the open connection as it is and serves the next login.
    rig.client->set_credentials("ann", "oauth:fresh");
    // An empty password neither drops the connection nor replaces the stored token. The PASS line
    // after the drop is still oauth:fresh.
    rig.client->set_credentials("ann", {});
    QTest::qWait(50);
    QCOMPARE(rig.server.connections(), 1);
    QCOMPARE(rig.states, QList<int>());
    // Only a dropped connection makes the client log in again, and then it uses the token stored
    // last.
    rig.server.drop();
    QTRY_VERIFY(rig.server.connections() == 2 && rig.client->state() == IrcClient::Ready);
    // Index 0 is the CAP REQ, so value(1) is the PASS line. This works only because lines() starts
    // over with each connection.
    QCOMPARE(rig.server.lines().value(1), "PASS :oauth:fresh");
    QCOMPARE(rig.states, (QList<int>{1, 2, 3}));

    // Another account opens a new connection.
    rig.client->set_credentials("bob", "oauth:bobs");
    // A different login does not wait for a drop; a third connection opens at once.
    QTRY_VERIFY(rig.server.connections() == 3 && rig.server.lines().contains("JOIN #bob"));
    QCOMPARE(rig.server.lines().value(1), "PASS :oauth:bobs");

    rig.states.clear();
    // Clearing both values disconnects synchronously. The state is checked without waiting, and
    // exactly one change, to 0, is recorded.
    rig.client->set_credentials({}, {});
    QCOMPARE(rig.client->state(), int(IrcClient::Disconnected));
    QCOMPARE(rig.states, QList<int>{0});
    // say() with no connection must simply return; nothing else is checked.
    rig.client->say("nobody hears this");
}

// A refused login is not tried again with the same password; the next one logs in. A refusal
// of a password that came after a refusal says so: the renewed token was refused too.
void TestTwitchClient::refused_login_waits_for_a_new_password()
{
    Rig rig;
    // The server refuses both of these passwords; any other password logs in.
    rig.server.refused_passwords = {"oauth:stale", "oauth:renewed"};
    QList<bool> refusals;
    // The flag is true only when the refused password replaced one that had itself been refused.
    connect(rig.client.get(), &TwitchClient::login_refused, this, [&](bool renewed) { refusals << renewed; });
    LogCapture log;
    rig.client->set_credentials("ann", "oauth:stale");
    QTRY_COMPARE(refusals, QList<bool>{false});
    // Exactly one warning appears, carrying the server's reason text.
    QCOMPARE(log.lines, QStringList{"Twitch IRC login refused: Login authentication failed"});
    QCOMPARE(rig.client->state(), int(IrcClient::Disconnected));
    // Longer than the first wait before a reconnect.
    QTest::qWait(1500);
    // Still one connection: the refused password was not retried.
    QCOMPARE(rig.server.connections(), 1);

    rig.client->set_credentials("ann", "oauth:renewed");
    QTRY_COMPARE(refusals, (QList<bool>{false, true}));
    rig.client->set_credentials("ann", "oauth:fresh");
    QTRY_VERIFY(rig.client->state() == IrcClient::Ready && rig.server.lines().contains("JOIN #ann"));
    // Three connections: one each for stale, renewed and fresh.
    QCOMPARE(rig.server.connections(), 3);
    QCOMPARE(rig.server.lines().value(1), "PASS :oauth:fresh");
}

// Each CR, LF or NUL becomes a space. That is why "\r\n" gives two spaces in the expected PRIVMSG.
void TestTwitchClient::unsafe_texts_stay_one_line_data()
{
    QTest::addColumn<QByteArray>("say");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("CR LF in a chat text") << QByteArray("Now playing:\r\nJOIN #someoneelse") << QByteArray("oauth:x")
                                         << QByteArray("PRIVMSG #ann :Now playing:  JOIN #someoneelse");
    // The explicit length of 11 keeps the NUL and the bytes after it. Without it the text would
    // stop at "a".
    QTest::newRow("NUL in a chat text") << QByteArray("a\0PART #ann", 11) << QByteArray("oauth:x")
                                       << QByteArray("PRIVMSG #ann :a PART #ann");
    QTest::newRow("LF in a password") << QByteArray("hi") << QByteArray("oauth:x\nJOIN #someoneelse")
                                     << QByteArray("PASS :oauth:x JOIN #someoneelse");
}

// Texts from outside never end a line early: the server sees one line each, no second command.
void TestTwitchClient::unsafe_texts_stay_one_line()
{
    QFETCH(QByteArray, say);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, line);
    Rig rig;
    rig.client->set_credentials("ann", password);
    // say() is called before the login completes. The wait below still expects the PRIVMSG to
    // reach the server after the join.
    rig.client->say(say);
    QTRY_VERIFY(rig.client->state() == IrcClient::Ready && rig.server.lines().last().startsWith("PRIVMSG"));
    const QByteArrayList lines = rig.server.lines();
    QVERIFY2(lines.contains(line), lines.join(" | ").constData());
    // Every recorded line is checked, so an injected JOIN or PART anywhere fails the row and names
    // the line.
    for (const QByteArray& sent : lines)
        QVERIFY2(!sent.startsWith("JOIN #someoneelse") && !sent.startsWith("PART"), sent.constData());
}

void TestTwitchClient::events_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("events");
    QTest::addColumn<QString>("warning");

    const QByteArray bob = ":bob!bob@bob.tmi.twitch.tv ";
    // jtv's notices arrive as a PRIVMSG to the user, not to a channel.
    const QByteArray jtv = ":jtv!jtv@jtv.tmi.twitch.tv PRIVMSG ann :";
    // An empty msg-id tag is read as a plain chat line.
    QTest::newRow("chat line") << "@id=m1;msg-id= " + bob + "PRIVMSG #ann :hello there"
                               << QByteArrayList{"message m1 bob whisper=0 'hello there' action=0 highlighted=0"}
                               << QString();
    // The action flag wins over the highlighted msg-id: highlighted stays 0.
    QTest::newRow("action, never highlighted")
        << "@id=m2;msg-id=highlighted-message " + bob + "PRIVMSG #ann :\x01" "ACTION waves\x01"
        << QByteArrayList{"message m2 bob whisper=0 'waves' action=1 highlighted=0"} << QString();
    QTest::newRow("empty action") << "@id=m3 " + bob + "PRIVMSG #ann :\x01" "ACTION \x01"
                                  << QByteArrayList{"message m3 bob whisper=0 '' action=1 highlighted=0"} << QString();
    // Without the closing \x01 the text is kept raw and action stays 0.
    QTest::newRow("unfinished action") << "@id=m4 " + bob + "PRIVMSG #ann :\x01" "ACTION waves"
                                       << QByteArrayList{"message m4 bob whisper=0 '\x01" "ACTION waves' action=0 "
                                                         "highlighted=0"}
                                       << QString();
    QTest::newRow("highlighted") << "@id=m5;msg-id=highlighted-message " + bob + "PRIVMSG #ann :look"
                                 << QByteArrayList{"message m5 bob whisper=0 'look' action=0 highlighted=1"}
                                 << QString();
    QTest::newRow("cheer") << "@bits=100;id=c1 " + bob + "PRIVMSG #ann :Cheer100 nice"
                           << QByteArrayList{"cheer c1 bob 'Cheer100 nice' emote= bits=100"} << QString();
    // \s is the IRCv3 tag escape for a space. " Cheer250 " is trimmed, then split into the letters
    // (emote) and the digits (bits).
    QTest::newRow("cheer with emote, trimmed") << "@bits=\\sCheer250\\s;id=c2 " + bob + "PRIVMSG #ann :yay"
                                               << QByteArrayList{"cheer c2 bob 'yay' emote=Cheer bits=250"}
                                               << QString();
    // With no digits the whole value is the emote and bits is 0.
    QTest::newRow("cheer without digits") << "@bits=abc;id=c3 " + bob + "PRIVMSG #ann :hm"
                                          << QByteArrayList{"cheer c3 bob 'hm' emote=abc bits=0"} << QString();
    QTest::newRow("hosted for viewers") << jtv + "Bob is now hosting you for 12 viewers."
                                        << QByteArrayList{"hosted Bob 12 auto=0"} << QString();
    // "auto hosting ... up to 3" sets auto and still reads the count.
    QTest::newRow("auto hosted") << jtv + "Bob is now auto hosting you for up to 3 viewers."
                                 << QByteArrayList{"hosted Bob 3 auto=1"} << QString();
    QTest::newRow("hosted, no count") << jtv + "Bob is now hosting you." << QByteArrayList{"hosted Bob 0 auto=0"}
                                      << QString();
    // Other jtv texts produce neither an event nor a warning.
    QTest::newRow("other jtv notice") << jtv + "Bob has gone offline." << QByteArrayList{} << QString();
    QTest::newRow("whisper") << "@id=w1 " + bob + "WHISPER ann :psst there"
                             << QByteArrayList{"message w1 bob whisper=1 'psst there' action=0 highlighted=0"}
                             << QString();
    // Twitch's whispers carry message-id rather than id, and that value becomes the event id.
    QTest::newRow("whisper, id as Twitch sends it") << "@message-id=17;thread-id=1_2 " + bob + "WHISPER ann :psst"
                                                   << QByteArrayList{"message 17 bob whisper=1 'psst' action=0 highlighted=0"}
                                                   << QString();
    // A line missing its text gives no event, only this warning.
    QTest::newRow("whisper without text") << bob + "WHISPER ann" << QByteArrayList{}
                                          << "Twitch IRC client failed to parse WHISPER";
    QTest::newRow("chat line without text") << bob + "PRIVMSG #ann" << QByteArrayList{}
                                            << "Twitch IRC client failed to parse PRIVMSG";
    // A target of "-" means an unhost; the number after it is the viewer count.
    QTest::newRow("unhost") << QByteArray(":tmi.twitch.tv HOSTTARGET #ann :- 0") << QByteArrayList{"unhost 0"}
                            << QString();
    QTest::newRow("hosting") << QByteArray(":tmi.twitch.tv HOSTTARGET #ann :bob 12")
                             << QByteArrayList{"hosting bob 12"} << QString();
    // The target can also be a middle parameter with no count; the viewers are then 0.
    QTest::newRow("hosting, no count") << QByteArray(":tmi.twitch.tv HOSTTARGET #ann bob")
                                       << QByteArrayList{"hosting bob 0"} << QString();
    QTest::newRow("host target without target") << QByteArray(":tmi.twitch.tv HOSTTARGET #ann") << QByteArrayList{}
                                                << "Twitch IRC client failed to parse HOSTTARGET";
    // Maps each USERNOTICE msg-id to the label notice() writes for its signal.
    const std::pair<const char*, const char*> kinds[] = {
        {"sub", "sub"},
        {"resub", "resub"},
        {"subgift", "sub_gift"},
        {"submysterygift", "sub_mystery_gift"},
        {"primepaidupgrade", "prime_paid_upgrade"},
        {"giftpaidupgrade", "gift_paid_upgrade"},
        {"anongiftpaidupgrade", "anon_gift_paid_upgrade"},
        {"raid", "raided"},
        {"announcement", "announcement"},
    };
    for (const auto& [msg_id, event] : kinds) {
        QTest::addRow("notice %s", msg_id) << "@login=bob;msg-id=" + QByteArray(msg_id) + " :tmi.twitch.tv USERNOTICE #ann"
                                           << QByteArrayList{event + QByteArray(" bob")} << QString();
    }
    // A sharedchatnotice is read by its source-msg-id, so this one counts as a resub.
    QTest::newRow("shared notice read as its kind")
        << QByteArray("@login=bob;msg-id=sharedchatnotice;source-msg-id=resub;room-id=1;source-room-id=2 "
                      ":tmi.twitch.tv USERNOTICE #ann")
        << QByteArrayList{"resub bob"} << QString();
    // For an unknown shared kind the warning names the source kind, not sharedchatnotice.
    QTest::newRow("shared notice of an unknown kind")
        << QByteArray("@msg-id=sharedchatnotice;source-msg-id=bitsbadgetier :tmi.twitch.tv USERNOTICE #ann")
        << QByteArrayList{} << "Twitch IRC client: unknown USERNOTICE bitsbadgetier";
    QTest::newRow("unknown notice") << QByteArray("@msg-id=bitsbadgetier :tmi.twitch.tv USERNOTICE #ann :hi")
                                    << QByteArrayList{} << "Twitch IRC client: unknown USERNOTICE bitsbadgetier";
    QTest::newRow("notice without msg-id") << QByteArray("@login=bob :tmi.twitch.tv USERNOTICE #ann")
                                           << QByteArrayList{}
                                           << "Twitch IRC client failed to parse USERNOTICE without msg-id";
}

void TestTwitchClient::events()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, warning);
    Rig rig;
    rig.log_in();
    // Captured only after log_in, so only what the line under test causes is compared.
    LogCapture log;
    // QTEST compares against the row's "events" column.
    QTEST(rig.events_for(line), "events");
    QCOMPARE(log.lines, warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestTwitchClient::factory_shares_one_client()
{
    IrcTestServer server;
    QVERIFY(server.listen());
    twitch::IrcClientOptions options;
    options.tls = IrcTestServer::client_tls();
    twitch::TwitchClientFactory factory([&] { return server.service(); }, options);
    int announced = 0;
    connect(&factory, &twitch::TwitchClientFactory::client_state_changed, this, [&] { ++announced; });
    // The factory lowercases the login ("Ann" becomes ann) and adds the oauth: prefix to the bare
    // token.
    factory.set_account("Ann", "tok");
    TwitchClient* client = nullptr;
    {
        luma::sdk::ClientHandle<twitch::TwitchClientFactory> first(factory);
        client = first.client();
        // Taking the first handle announces a state change synchronously.
        QCOMPARE(announced, 1);
        QTRY_VERIFY(client->state() == IrcClient::Ready && server.lines().contains("JOIN #ann"));
        QCOMPARE(server.lines().mid(1, 2), (QByteArrayList{"PASS :oauth:tok", "NICK :ann"}));

        // As with the client itself, a new token waits for the next connection.
        factory.set_account("Ann", "fresh");
        QTest::qWait(50);
        QCOMPARE(server.connections(), 1);
        server.drop();
        QTRY_VERIFY(server.connections() == 2 && client->state() == IrcClient::Ready);
        QCOMPARE(server.lines().value(1), "PASS :oauth:fresh");
    }
    {
        // A node made again within the same pass keeps the connection.
        luma::sdk::ClientHandle<twitch::TwitchClientFactory> again(factory);
        QCOMPARE(again.client(), client);
    }
    // Releasing the last handle does not announce at once. The handle made again before that keeps
    // the same client and connection.
    QCOMPARE(announced, 1);
    // The release takes effect later, when the event loop runs. After that the factory holds no
    // client.
    QTRY_COMPARE(announced, 2);
    QVERIFY(!factory.client());
    // No third connection was opened for the second handle.
    QCOMPARE(server.connections(), 2);
}

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestTwitchClient)
#include "tst_twitch_client.moc"
