// The Twitch node kinds in racks, loaded by the host's loader with the plugin's account link
// pointed at a test API server on loopback: every action's request (method, path, query,
// headers, body), the operator holding its event for the answer, nothing sent while no
// account is linked, the sources fed by the test chat server, the example events, the
// retired kinds and the stored tokens.
#include "log_capture.h"
#include "twitch_rig.h"

#include "engine/node_manager.h"
#include "model/node.h"

#include <QLabel>
#include <QSslConfiguration>

using luma::test::HttpAnswer;
using luma::test::HttpTestServer;
using luma::test::NodeRig;
using namespace luma::test::twitch_rig;

namespace {

// A chat server the plugin trusts and an API server that knows the users.
struct Services {
    bool start()
    {
        // Sets the process-wide default TLS configuration to the test chat server's client
        // settings before any rig exists, so sockets the plugin opens later accept that server.
        QSslConfiguration::setDefaultConfiguration(luma::test::IrcTestServer::client_tls());
        // Sets up the API server's user answers; the expected requests in these tests carry 1001
        // as the account's own id and 2002 for the login viewer.
        know_users(api);
        // The && short-circuits, so the API server does not listen when the chat server fails to,
        // and start() then reports false.
        return chat.listen() && api.listen();
    }

    // The services started and a rig with one source node "s" whose events reach "got", once
    // chat has joined; null when either fails.
    std::unique_ptr<NodeRig> joined_source(const QString& node_kind, const QList<QStringList>& properties = {})
    {
        // A failed start yields null, which callers check with QVERIFY before using the rig.
        if (!start())
            return nullptr;
        // Rack "R" holds one node "s" of the given kind with a test.pass child "got"; the plugin
        // is built linked (true) and pointed at this chat server.
        auto rig = std::make_unique<NodeRig>(
            QList<luma::test::RackSpec>{{"R", {{"s", kind + node_kind, properties, {{"got", "test.pass"}}}}}},
            twitch_plugin(api, true, &chat));
        // Waits for the channel join so callers send chat lines only once the client is in the
        // channel; on timeout the rig is destroyed and null is returned.
        if (!NodeRig::wait_for([&] { return chat.lines().contains("JOIN #getostrand"); }))
            return nullptr;
        return rig;
    }

    // Declared before api on purpose: the tests unpack a Services with auto& [chat, api], which
    // binds by member order, so swapping these two fields would swap the names.
    luma::test::IrcTestServer chat;
    HttpTestServer api;
};

} // namespace

// Qt Test class: each private slot is one test, and a slot ending in _data supplies the rows its
// namesake runs once per row.
class TestTwitchNodes : public QObject {
    Q_OBJECT
private slots:
    // Rows give the node kind (appended to kind), its properties as {name, type, value} triples,
    // and the exact requests expected, each as "METHOD path?query body" in the order they are
    // sent.
    void actions_send_their_requests_data()
    {
        QTest::addColumn<QString>("node_kind");
        QTest::addColumn<QList<QStringList>>("properties");
        QTest::addColumn<QStringList>("requests");

        // Rows that name a viewer expect this user lookup first, and it turns the login viewer
        // into the id 2002 used in the request that follows.
        const QString users = "GET /helix/users?login=viewer";
        // The message template is filled from the posted event, whose twitch login is viewer, so
        // "Hi {twitch login}" is sent as "Hi viewer".
        QTest::newRow("announce") << "chatannounce"
            << QList<QStringList>{{"!message", "string", "Hi {twitch login}"}}
            << QStringList{R"(POST /helix/chat/announcements?broadcaster_id=1001&moderator_id=1001 {"message":"Hi viewer"})"};
        QTest::newRow("whisper") << "whisper"
            << QList<QStringList>{{"!to", "string", "{twitch login}"}, {"!message", "string", "psst"}}
            << QStringList{users, R"(POST /helix/whispers?from_user_id=1001&to_user_id=2002 {"message":"psst"})"};
        // A clip request sends no body; the delay property appears only as has_delay=true in the
        // query.
        QTest::newRow("clip with delay") << "createclip" << QList<QStringList>{{"delay", "bool", "true"}}
            << QStringList{"POST /helix/clips?broadcaster_id=1001&has_delay=true"};
        QTest::newRow("marker") << "createstreammarker"
            << QList<QStringList>{{"!description", "string", "Goal"}}
            << QStringList{R"(POST /helix/streams/markers {"description":"Goal","user_id":"1001"})"};
        QTest::newRow("title") << "setstreamtitle" << QList<QStringList>{{"!name", "string", "New"}}
            << QStringList{R"(PATCH /helix/channels?broadcaster_id=1001 {"title":"New"})"};
        // The int property 90 goes out as a JSON number, while broadcaster_id is a JSON string
        // "1001".
        QTest::newRow("commercial") << "startcommercial" << QList<QStringList>{{"length", "int", "90"}}
            << QStringList{R"(POST /helix/channels/commercial {"broadcaster_id":"1001","length":90})"};
        QTest::newRow("raid") << "raidchannel2" << QList<QStringList>{{"!channel", "string", "viewer"}}
            << QStringList{users, "POST /helix/raids?from_broadcaster_id=1001&to_broadcaster_id=2002"};
        QTest::newRow("cancel raid") << "cancelraid" << QList<QStringList>{}
            << QStringList{"DELETE /helix/raids?broadcaster_id=1001"};
        // With no restriction set, the body is an empty JSON object, not a missing body.
        QTest::newRow("restrict nothing") << "restrictchat" << QList<QStringList>{}
            << QStringList{"PATCH /helix/chat/settings?broadcaster_id=1001&moderator_id=1001 {}"};
        // Worked case: emote 1 becomes emote_mode true and slowmode 2 becomes slow_mode false;
        // settings not given are left out of the body.
        QTest::newRow("restrict some") << "restrictchat"
            << QList<QStringList>{{"emote", "int", "1"}, {"slowmode", "int", "2"}}
            << QStringList{R"(PATCH /helix/chat/settings?broadcaster_id=1001&moderator_id=1001 {"emote_mode":true,"slow_mode":false})"};
        // Expected bodies list keys alphabetically (reason before user_id), matching how
        // QJsonDocument writes an object, so the strings must keep that order.
        QTest::newRow("ban") << "banviewer"
            << QList<QStringList>{{"!user", "string", "viewer"}, {"!reason", "string", "spam"}}
            << QStringList{users, R"(POST /helix/moderation/bans?broadcaster_id=1001&moderator_id=1001 {"data":{"reason":"spam","user_id":"2002"}})"};
        // The time-out length is a string property "600" but must arrive as the JSON number 600,
        // placed first as duration sorts before reason.
        QTest::newRow("time-out") << "timeoutviewer"
            << QList<QStringList>{{"!user", "string", "viewer"}, {"!timeoutsecs", "string", "600"}, {"!reason", "string", "spam"}}
            << QStringList{users, R"(POST /helix/moderation/bans?broadcaster_id=1001&moderator_id=1001 {"data":{"duration":600,"reason":"spam","user_id":"2002"}})"};
        // Unban and untimeout expect the very same DELETE, so they share this query.
        const QString ids = "?broadcaster_id=1001&moderator_id=1001&user_id=2002";
        QTest::newRow("unban") << "unbanviewer" << QList<QStringList>{{"!user", "string", "viewer"}}
            << QStringList{users, "DELETE /helix/moderation/bans" + ids};
        QTest::newRow("untimeout") << "untimeoutviewer" << QList<QStringList>{{"!user", "string", "viewer"}}
            << QStringList{users, "DELETE /helix/moderation/bans" + ids};
        QTest::newRow("mod") << "modviewer" << QList<QStringList>{{"!user", "string", "viewer"}}
            << QStringList{users, "POST /helix/moderation/moderators?broadcaster_id=1001&user_id=2002"};
        QTest::newRow("unmod") << "unmodviewer" << QList<QStringList>{{"!user", "string", "viewer"}}
            << QStringList{users, "DELETE /helix/moderation/moderators?broadcaster_id=1001&user_id=2002"};
        QTest::newRow("vip") << "vipviewer" << QList<QStringList>{{"!user", "string", "viewer"}}
            << QStringList{users, "POST /helix/channels/vips?broadcaster_id=1001&user_id=2002"};
        QTest::newRow("unvip") << "unvipviewer" << QList<QStringList>{{"!user", "string", "viewer"}}
            << QStringList{users, "DELETE /helix/channels/vips?broadcaster_id=1001&user_id=2002"};
        // The message id comes from the event's twitch msg id key, posted as m-1 below.
        QTest::newRow("delete message") << "deletemessage2" << QList<QStringList>{}
            << QStringList{"DELETE /helix/moderation/chat?broadcaster_id=1001&moderator_id=1001&message_id=m-1"};
        // Clearing chat sends the same DELETE as deleting one message, only without message_id.
        QTest::newRow("clear chat") << "clearchat" << QList<QStringList>{}
            << QStringList{"DELETE /helix/moderation/chat?broadcaster_id=1001&moderator_id=1001"};
    }

    // Every action passes its event on at once and sends its request with the account's
    // headers.
    void actions_send_their_requests()
    {
        QFETCH(QString, node_kind);
        QFETCH(QList<QStringList>, properties);
        QFETCH(QStringList, requests);
        // Each row gets a fresh API server, so request counts start from nothing.
        HttpTestServer api;
        QVERIFY(api.listen());
        know_users(api);
        // Rack "R" has the action "a" followed by "after", whose firing lands in rig.log and shows
        // the action passed the event on.
        NodeRig rig({{"R", {{"a", kind + node_kind, properties}, {"after", "test.pass"}}}},
                    twitch_plugin(api, true));
        // Waits until the account's own details were fetched, so those startup requests are
        // counted before the index taken next.
        QVERIFY(user_known(api));
        // Only requests from this index on belong to the action under test.
        const qsizetype before = api.requests.size();
        // Posts event "1" with the keys the templates and the message deletion read.
        rig.post("R", "1", {{"twitch login", "viewer"}, {"twitch msg id", "m-1"}});
        // (A clip's own event comes after, once the clip is made.)
        QVERIFY(NodeRig::wait_for([&] { return !rig.log.isEmpty(); }));
        // Waits for at least as many new requests as expected; a lookup row needs two.
        QVERIFY(NodeRig::wait_for([&] { return api.requests.size() >= before + requests.size(); }));
        // A short grace period lets any extra request arrive, so the exact comparison below also
        // catches requests that should not be sent.
        QTest::qWait(50);
        // Compares in order, so a lookup must come before the action that needs its id.
        QCOMPARE(requests_after(api, before), requests);
        for (qsizetype i = before; i < api.requests.size(); ++i) {
            const auto& headers = api.requests[i].headers;
            // token1 is the access token the linked test plugin starts with.
            QCOMPARE(headers.value("authorization"), "Bearer token1");
            QCOMPARE(headers.value("client-id"), "q7k2m9x4c1v8b3n6z0w5e2r7t4y9u1");
            QVERIFY(headers.value("user-agent").startsWith("io.ostrand.twitch/0.9.4 ("));
            // A content type is expected only on requests with a body; bodiless ones such as the
            // lookup, clip and deletes must send none.
            QCOMPARE(headers.value("content-type"),
                     api.requests[i].body.isEmpty() ? QByteArray() : QByteArray("application/json"));
        }
    }

    // Without a message id the request would clear the whole chat: nothing is sent.
    void delete_without_message_id_sends_nothing()
    {
        // The event below carries no twitch msg id, which this test relies on.
        HttpTestServer api;
        QVERIFY(api.listen());
        know_users(api);
        NodeRig rig({{"R", {{"a", kind + "deletemessage2"}, {"after", "test.pass"}}}},
                    twitch_plugin(api, true));
        QVERIFY(user_known(api));
        const qsizetype before = api.requests.size();
        rig.post("R", "1");
        // The event still passes on to "after" although nothing is sent.
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        // Waits so a late request would be counted before the count is compared.
        QTest::qWait(100);
        QCOMPARE(api.requests.size(), before);
    }

    // No account linked: neither the action nor the title operator may reach the server, which
    // also has no user answers set up.
    void nothing_is_sent_while_no_account_is_linked()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        NodeRig rig({{"R", {{"a", kind + "clearchat"}, {"t", kind + "getstreamtitle"}, {"after", "test.pass"}}}},
                    twitch_plugin(api, false));
        // The action's page tells the user to link an account.
        QVERIFY(rig.labels("a").contains("Link a Twitch account in the preferences."));
        rig.post("R", "1");
        // The event still reaches "after" once.
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        QTest::qWait(100);
        // Not even a user lookup is recorded.
        QVERIFY(api.requests.isEmpty());
    }

    // The operator holds its event until the title arrives; a failed request ends it.
    void stream_title_waits_for_the_answer()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        know_users(api);
        // Two answers for the same path, used in turn: the first post gets the title, the second
        // gets the 500.
        api.answer("/helix/channels", {200, R"({"data":[{"title":"Speedrun"}]})"});
        api.answer("/helix/channels", {500, R"({"message":"down"})"});
        // The !key property names the event key under which the title is stored, here title.
        NodeRig rig({{"R", {{"t", kind + "getstreamtitle", {{"!key", "string", "title"}}}, {"after", "test.pass"}}}},
                    twitch_plugin(api, true));
        QVERIFY(user_known(api));
        rig.post("R", "1");
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        // last_keys holds "key=value" strings per receiving node, so the title appears as
        // title=Speedrun.
        QVERIFY(rig.last_keys.value("after").contains("title=Speedrun"));
        // The title request's query carries only the broadcaster id, 1001.
        QCOMPARE(api.requests.last().url.toString(), "/helix/channels?broadcaster_id=1001");

        // Started after the first run, so only the failure is captured.
        luma::test::LogCapture log;
        rig.post("R", "2");
        QVERIFY(NodeRig::wait_for([&] { return !log.lines.isEmpty(); }));
        QTest::qWait(50);
        // The failure is logged once, with the error body quoted as the server sent it.
        QCOMPARE(log.lines, QStringList{R"(Twitch: failed to get stream details - {"message":"down"})"});
        // The failed request ends the event: "after" still has only the first one.
        QCOMPARE(rig.log.size(), 1);
    }

    void clip_id_reaches_the_children()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        know_users(api);
        // Answers the clip request with 202 and a data entry whose id is Clip42.
        api.answer("/helix/clips", {202, R"({"data":[{"id":"Clip42","edit_url":"x"}]})"});
        // The clip node "c" has its own child "made", which receives the event once the clip
        // exists.
        NodeRig rig({{"R", {{"c", kind + "createclip", {}, {{"made", "test.pass"}}}}}},
                    twitch_plugin(api, true));
        QVERIFY(user_known(api));
        // Captures info messages too, as the clip's creation is logged at that level.
        luma::test::LogCapture log(QtInfoMsg);
        rig.post("R", "1");
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        // The child's event carries the new clip's id.
        QVERIFY(rig.last_keys.value("made").contains("twitch clip id=Clip42"));
        QVERIFY(log.lines.contains("Twitch: created clip Clip42"));
    }

    // Rows give the source kind, one raw chat line as the server sends it, and keys that the event
    // must include (a subset, not the full list).
    void sources_fire_on_chat_lines_data()
    {
        QTest::addColumn<QString>("node_kind");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("keys");
        // Tag-less user prefix in nick!user@host form, prepended to each user line below.
        const QByteArray prefix = ":viewer!viewer@viewer.tmi.twitch.tv ";
        // The \x01ACTION wrapper is removed, so the message is "waves" and the action flag is
        // "true"; flags read "true" or empty, and the highlighted flag is expected empty here
        // although the line carries that msg-id tag.
        QTest::newRow("chat action") << "onchatmessage"
            << "@id=m-1;msg-id=highlighted-message " + prefix + "PRIVMSG #getostrand :\x01" "ACTION waves\x01"
            << QStringList{"twitch msg id=m-1", "twitch login=viewer", "twitch name=viewer",
                           "twitch message=waves", "twitch msg action?=true", "twitch msg highlighted?="};
        QTest::newRow("whisper") << "onwhisper"
            << "@id=w-1 " + prefix + "WHISPER getostrand :hello there"
            << QStringList{"twitch msg id=w-1", "twitch login=viewer", "twitch name=viewer", "twitch message=hello there"};
        // The bits tag Cheer250 is split into emote Cheer and bits 250, while the message keeps
        // the text whole.
        QTest::newRow("cheer") << "oncheer"
            << "@id=c-1;bits=Cheer250 " + prefix + "PRIVMSG #getostrand :Cheer250 go"
            << QStringList{"twitch cheer emote=Cheer", "twitch bits=250", "twitch message=Cheer250 go"};
        // Here the bits tag holds only 100; the emote Kappa, capitalised unlike "kappa100" in the
        // text, comes from the channel's cheermotes the node fetched, not from the line.
        QTest::newRow("cheer, emote from the channel's cheermotes") << "oncheer"
            << "@id=c-2;bits=100 " + prefix + "PRIVMSG #getostrand :nice kappa100"
            << QStringList{"twitch cheer emote=Kappa", "twitch bits=100", "twitch message=nice kappa100"};
        // Roles come from tags: the badges string is passed on as sent, and mod=1, subscriber=1
        // and first-msg=1 become "true".
        QTest::newRow("chat roles") << "onchatmessage"
            << "@badges=moderator/1,subscriber/12;mod=1;subscriber=1;first-msg=1;user-id=55;room-id=1001 " + prefix +
                   "PRIVMSG #getostrand :hi"
            << QStringList{"twitch user id=55", "twitch badges=moderator/1,subscriber/12", "twitch moderator?=true",
                           "twitch vip?=", "twitch subscriber?=true", "twitch broadcaster?=", "twitch first message?=true"};
        // Broadcaster is read from the broadcaster badge, with no tag of its own, and the 0-valued
        // tags give empty flags.
        QTest::newRow("broadcaster and VIP") << "onchatmessage"
            << "@badges=broadcaster/1,vip/1;vip=1;mod=0;subscriber=0;first-msg=0;user-id=1001 " + prefix +
                   "PRIVMSG #getostrand :hi"
            << QStringList{"twitch moderator?=", "twitch vip?=true", "twitch subscriber?=", "twitch broadcaster?=true",
                           "twitch first message?="};
        // Server-sent USERNOTICE suffix shared by the notice rows; rows add " :text" when the
        // notice carries a message.
        const QByteArray notice = " :tmi.twitch.tv USERNOTICE #getostrand";
        // An empty display-name falls back to the login, and the tag escape \s becomes a space,
        // giving "Tier 1".
        QTest::newRow("sub without display name") << "onsub"
            << "@msg-id=sub;login=viewer;display-name=;msg-param-sub-plan=1000;msg-param-sub-plan-name=Tier\\s1" + notice + " :yay"
            << QStringList{"twitch login=viewer", "twitch name=viewer", "twitch message=yay",
                           "twitch sub plan id=1000", "twitch sub plan name=Tier 1"};
        // With no streak tag the streak is 0, while cumulative months 7 becomes sub months and
        // should-share-streak=1 becomes "true".
        QTest::newRow("resub") << "onresub"
            << "@msg-id=resub;login=viewer;display-name=Viewer;msg-param-cumulative-months=7;msg-param-should-share-streak=1" + notice
            << QStringList{"twitch name=Viewer", "twitch streak months=0", "twitch sharing streak?=true", "twitch sub months=7"};
        // The event's login and name are the recipient's, the gifter has its own keys, and a gift
        // of 0 months is reported as 1.
        QTest::newRow("gift with 0 months") << "onsubgift"
            << "@msg-id=subgift;login=gifter;display-name=Gifter;msg-param-recipient-user-name=viewer;msg-param-gift-months=0" + notice
            << QStringList{"twitch login=viewer", "twitch name=viewer", "twitch gifter login=gifter",
                           "twitch gifter name=Gifter", "twitch sub months=1"};
        // Without a display-name the gifter's name is the login; mass-gift-count gives the gift
        // count.
        QTest::newRow("mystery gift") << "onsubgroupmysterygift"
            << "@msg-id=submysterygift;login=gifter;msg-param-mass-gift-count=5" + notice
            << QStringList{"twitch gifter login=gifter", "twitch gifter name=gifter", "twitch gift count=5"};
        // The sender login fills both gifter keys, and the upgrade is typed gift and not
        // anonymous.
        QTest::newRow("gift upgrade") << "ongiftsubupgrade"
            << "@msg-id=giftpaidupgrade;login=viewer;msg-param-sender-login=gifter" + notice
            << QStringList{"twitch gifter login=gifter", "twitch gifter name=gifter", "twitch gifter anonymous?=",
                           "twitch event type=upgrade", "twitch upgrade type=gift"};
        // An anonymous upgrade gets a fixed gifter name and the anonymous flag.
        QTest::newRow("anonymous upgrade") << "ongiftsubupgrade"
            << "@msg-id=anongiftpaidupgrade;login=viewer" + notice
            << QStringList{"twitch gifter name=An anonymous gifter", "twitch gifter anonymous?=true"};
        QTest::newRow("prime upgrade") << "onprimesubupgrade"
            << "@msg-id=primepaidupgrade;login=viewer" + notice
            << QStringList{"twitch login=viewer", "twitch upgrade type=prime"};
        // For a raid, login and name come from the msg-param tags, not from a login tag.
        QTest::newRow("raid") << "onraided"
            << "@msg-id=raid;msg-param-login=raider;msg-param-displayName=Raider;msg-param-viewerCount=42" + notice
            << QStringList{"twitch login=raider", "twitch name=Raider", "twitch viewer count=42"};
        QTest::newRow("announcement") << "onannouncement"
            << "@msg-id=announcement;login=viewer;msg-param-color=BLUE" + notice + " :listen"
            << QStringList{"twitch message=listen", "twitch color=BLUE"};
        // HOSTTARGET ":other 12" gives the hosted channel and its viewer count.
        QTest::newRow("hosting") << "onhosting" << QByteArray(":tmi.twitch.tv HOSTTARGET #getostrand :other 12")
            << QStringList{"twitch host channel=other", "twitch viewer count=12"};
        // A "-" target with 0 viewers is the unhost form, which the onunhost kind picks up.
        QTest::newRow("unhost") << "onunhost" << QByteArray(":tmi.twitch.tv HOSTTARGET #getostrand :- 0")
            << QStringList{"twitch viewer count=0"};
        // Hosted is parsed from the text of a PRIVMSG by jtv, giving channel Other, 7 viewers and
        // the auto flag.
        QTest::newRow("hosted") << "onhosted"
            << QByteArray(":jtv!jtv@jtv.tmi.twitch.tv PRIVMSG getostrand :Other is now auto hosting you for up to 7 viewers.")
            << QStringList{"twitch host channel=Other", "twitch viewer count=7", "twitch hosting auto?=true"};
    }

    void sources_fire_on_chat_lines()
    {
        QFETCH(QString, node_kind);
        QFETCH(QByteArray, line);
        QFETCH(QStringList, keys);
        Services services;
        // Starts both servers and waits for the channel join; null means either step failed.
        const std::unique_ptr<NodeRig> joined = services.joined_source(node_kind);
        QVERIFY(joined);
        NodeRig& rig = *joined;
        // Binds by member order of Services: chat first, then api.
        auto& [chat, api] = services;
        // A cheer node reads the channel's cheermotes first.
        QVERIFY(NodeRig::wait_for([&] {
            // Only the cheer kind waits for its cheermotes request; the condition is true at once
            // for every other kind.
            return node_kind != "oncheer" || requests_after(api, 0).contains("GET /helix/bits/cheermotes?broadcaster_id=1001");
        }));
        // A short wait so the node has handled the answer before the line arrives.
        QTest::qWait(50);
        chat.send_line(line);
        // Exactly one event is expected per line.
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        const QStringList got = rig.last_keys.value("got");
        // On failure the message lists every key the event had.
        for (const QString& key : keys)
            QVERIFY2(got.contains(key), qPrintable(got.join(" | ")));
    }

    // Rows give the source kind, whether its sharedchat property is set, one line, and whether
    // that line should fire.
    void shared_chat_fires_when_included_data()
    {
        QTest::addColumn<QString>("node_kind");
        QTest::addColumn<bool>("included");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("fires");
        // A partner's line: source-room-id 3003 differs from the channel's room-id 1001.
        const QByteArray mirrored = "@id=m-9;room-id=1001;source-room-id=3003 :other!other@other.tmi.twitch.tv "
                                    "PRIVMSG #getostrand :from a partner";
        // source-room-id equals room-id, so the line is the channel's own and fires even with
        // shared chat left out.
        const QByteArray own = "@id=m-8;room-id=1001;source-room-id=1001 :viewer!viewer@viewer.tmi.twitch.tv "
                               "PRIVMSG #getostrand :from here";
        // A shared-chat notice whose source-msg-id sub lets it reach the sub source when shared
        // chat is included.
        const QByteArray shared_sub = "@msg-id=sharedchatnotice;source-msg-id=sub;login=other;room-id=1001;"
                                      "source-room-id=3003 :tmi.twitch.tv USERNOTICE #getostrand";
        QTest::newRow("mirrored line, left out") << "onchatmessage" << false << mirrored << false;
        QTest::newRow("mirrored line, included") << "onchatmessage" << true << mirrored << true;
        QTest::newRow("own line in a shared session") << "onchatmessage" << false << own << true;
        QTest::newRow("shared sub, left out") << "onsub" << false << shared_sub << false;
        QTest::newRow("shared sub, included") << "onsub" << true << shared_sub << true;
    }

    // In Shared Chat a partner channel's lines and notices fire a source only when it includes
    // shared chat, and then say which room they come from.
    void shared_chat_fires_when_included()
    {
        QFETCH(QString, node_kind);
        QFETCH(bool, included);
        QFETCH(QByteArray, line);
        QFETCH(bool, fires);
        Services services;
        const std::unique_ptr<NodeRig> joined =
            services.joined_source(node_kind, {{"sharedchat", "bool", included ? "true" : "false"}});
        QVERIFY(joined);
        NodeRig& rig = *joined;
        luma::test::IrcTestServer& chat = services.chat;
        // A line of the channel's own marks the end.
        const QByteArray end = node_kind == "onsub"
                                   ? "@msg-id=sub;login=marker :tmi.twitch.tv USERNOTICE #getostrand"
                                   : ":marker!marker@marker.tmi.twitch.tv PRIVMSG #getostrand :end";
        // Both lines go out in one write; the marker from another login follows the line under
        // test.
        chat.send(line + "\r\n" + end + "\r\n");
        // The marker comes after the tested line, so once its event arrives the tested line has
        // been handled.
        QVERIFY(NodeRig::wait_for([&] { return rig.last_keys.value("got").contains("twitch login=marker"); }));
        // Firing rows see the tested line's event plus the marker's, others only the marker's.
        QCOMPARE(rig.log.size(), fires ? 2 : 1);
        // The first event names room 3003 exactly when the line came from the partner room; the
        // own line must not carry it.
        if (fires)
            QCOMPARE(rig.keys[0].contains("twitch source room id=3003"), line.contains("3003"));
    }

    // A chat line goes out through the chat client; a text beginning with ":" stays whole.
    void chat_say_writes_to_the_own_channel()
    {
        Services services;
        QVERIFY(services.start());
        auto& [chat, api] = services;
        // The say node's message template joins the event's text and login.
        NodeRig rig({{"R", {{"say", kind + "chatsay", {{"message", "string", "{text} {twitch login}"}}},
                            {"after", "test.pass"}}}},
                    twitch_plugin(api, true, &chat));
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("JOIN #getostrand"); }));
        // Worked case: text ":) hi" and login viewer give ":) hi viewer", sent below after a ":"
        // that opens the IRC trailing parameter, so the leading ":" stays part of the text.
        rig.post("R", "1", {{"twitch login", "viewer"}, {"text", ":) hi"}});
        // The event passes on to "after".
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("PRIVMSG #getostrand ::) hi viewer"); }));
    }

    // A stored token that chat refuses is renewed once and chat logs in with the new one.
    void refused_chat_login_renews_the_token()
    {
        Services services;
        QVERIFY(services.start());
        auto& [chat, api] = services;
        // The chat server refuses the stored token, which it receives as the password
        // "oauth:token1".
        chat.refused_passwords = {"oauth:token1"};
        // The renewal request is answered with a new access and refresh token.
        api.answer("/v1/refresh/twitch", {200, R"({"access_token":"token2","refresh_token":"refresh2"})"});
        NodeRig rig({{"R", {{"s", kind + "onchatmessage"}}}}, twitch_plugin(api, true, &chat));
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("JOIN #getostrand"); }));
        // The PASS expected among the recorded chat lines carries the renewed token in the same
        // "oauth:" form.
        QCOMPARE(chat.lines().value(1), "PASS :oauth:token2");
        // Two connections: the refused one and a single retry.
        QCOMPARE(chat.connections(), 2);
        // The renewed tokens are stored in place of the old ones.
        QCOMPARE(saved_preferences().mid(0, 2), (QStringList{"accesstoken=token2", "refreshtoken=refresh2"}));
    }

    // A token renewed mid-stream (an API call answered 401) leaves the chat connection open;
    // chat lines keep going out on it.
    void renewed_token_keeps_the_chat_connection()
    {
        Services services;
        QVERIFY(services.start());
        auto& [chat, api] = services;
        // The first raid call is refused with 401 and the second, after renewal, succeeds with
        // 204.
        api.answer("/helix/raids", {401, R"({"message":"invalid"})"});
        api.answer("/helix/raids", {204, {}});
        api.answer("/v1/refresh/twitch", {200, R"({"access_token":"token2","refresh_token":"refresh2"})"});
        // Each event runs both the say node and the cancel-raid node.
        NodeRig rig({{"R", {{"say", kind + "chatsay", {{"message", "string", "gg {n}"}}},
                            {"c", kind + "cancelraid"}, {"after", "test.pass"}}}},
                    twitch_plugin(api, true, &chat));
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("JOIN #getostrand"); }));
        rig.post("R", "1", {{"n", "1"}});
        // The DELETE is sent twice: refused, then repeated after the token renewal.
        QVERIFY(NodeRig::wait_for([&] { return requests_after(api, 0).count("DELETE /helix/raids?broadcaster_id=1001") == 2; }));
        // The repeated call uses the renewed token.
        QCOMPARE(api.requests.last().headers.value("authorization"), "Bearer token2");
        rig.post("R", "2", {{"n", "2"}});
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("PRIVMSG #getostrand :gg 2"); }));
        // The first event's chat line also went out on the connection.
        QVERIFY(chat.lines().contains("PRIVMSG #getostrand :gg 1"));
        // The renewal did not reconnect chat: one connection in all.
        QCOMPARE(chat.connections(), 1);
    }

    // An action waiting for the account's details is dropped when the account is unlinked:
    // linking again later does not run it.
    void unlink_drops_waiting_actions()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        // While false, user lookups fail, so the account's details stay unknown.
        bool users_up = false;
        // Returning nullopt hands the request to the server's normal answers; only /helix/users is
        // overridden while users_up is false.
        api.responder = [&](const luma::test::RecordedRequest& request) -> std::optional<HttpAnswer> {
            if (!users_up && request.url.path() == "/helix/users")
                return HttpAnswer{503, R"({"message":"down"})"};
            return std::nullopt;
        };
        know_users(api);
        NodeRig rig({{"R", {{"a", kind + "startcommercial"}, {"after", "test.pass"}}}},
                    twitch_plugin(api, true));
        luma::test::LogCapture log;
        rig.post("R", "1");
        // The event passes on although the action is still waiting for the account's details.
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        click_preference(rig, "Unlink account");
        QVERIFY(NodeRig::wait_for([&] { return !log.lines.filter("dropped").isEmpty(); }));
        // The dropped action is logged once, by full kind name.
        QCOMPARE(log.lines.filter("dropped"),
                 QStringList{"Twitch: dropped io.ostrand.twitch.startcommercial, the account was unlinked"});
        users_up = true;
        const qsizetype before = api.requests.size();
        // Links again with new tokens under the current scope list; user lookups now succeed.
        load_tokens("token2", "refresh2", scopes);
        // The new link fetches the account's details.
        QVERIFY(NodeRig::wait_for([&] { return requests_after(api, before).contains("GET /helix/users"); }));
        // Waits so a commercial request from the dropped action would have time to show up.
        QTest::qWait(300);
        // No commercial request was sent at any point.
        QCOMPARE(requests_after(api, 0).filter("commercial"), QStringList());
    }

    // A token refused (here by the API) that cannot be renewed ends the chat session, as
    // Twitch asks; the page says Twitch could not be reached.
    void refused_token_that_cannot_be_renewed_ends_chat()
    {
        Services services;
        QVERIFY(services.start());
        auto& [chat, api] = services;
        // The raid call is refused and the renewal fails with 503, so no new token exists.
        api.answer("/helix/raids", {401, R"({"message":"invalid"})"});
        api.answer("/v1/refresh/twitch", {503, R"({"message":"down"})"});
        // The source keeps chat joined; the cancel-raid node makes the refused API call.
        NodeRig rig({{"R", {{"s", kind + "onchatmessage"}, {"c", kind + "cancelraid"}}}},
                    twitch_plugin(api, true, &chat));
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("JOIN #getostrand"); }));
        rig.post("R", "1");
        // All chat connections are closed.
        QVERIFY(NodeRig::wait_for([&] { return chat.open_connections() == 0; }));
        // The source's page reports that Twitch could not be reached.
        QVERIFY(rig.labels("s").contains("Twitch could not be reached."));
        // Waits so any reconnection attempt would be counted.
        QTest::qWait(1500);
        // Chat was not reopened after the session ended.
        QCOMPARE(chat.connections(), 1);
    }

    // Started before the network: the services come up 10 s later, the account's details
    // arrive, chat joins, and an action fired while offline and one fired afterwards both
    // carry the broadcaster's id.
    void offline_start_comes_up_with_the_network()
    {
        Services services;
        QVERIFY(services.start());
        auto& [chat, api] = services;
        // Ports are kept so the servers can come back where the plugin already points.
        const quint16 chat_port = chat.service().port;
        const quint16 api_port = quint16(QUrl(api.base_url()).port());
        chat.stop();
        // Both servers are down before the rig is built, so the plugin starts offline.
        api.close();
        NodeRig rig({{"R", {{"s", kind + "onchatmessage"},
                            {"a", kind + "startcommercial", {{"length", "int", "60"}}},
                            {"after", "test.pass"}}}},
                    twitch_plugin(api, true, &chat));
        // The early event passes on at once although the account's details are unknown.
        rig.post("R", "early");
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        // Keeps the network down for 10 seconds.
        QTest::qWait(10000);
        QVERIFY(chat.listen(chat_port));
        QVERIFY(api.listen(api_port));
        // Allows up to a minute for the plugin to find the servers and join.
        QVERIFY(NodeRig::wait_for([&] { return chat.lines().contains("JOIN #getostrand"); }, 60000));
        rig.post("R", "late");
        // The commercial body carries the broadcaster id 1001 and the length 60.
        const QString commercial = R"(POST /helix/channels/commercial {"broadcaster_id":"1001","length":60})";
        // Two identical requests: the early action was held until the details arrived, then sent
        // along with the late one.
        QVERIFY(NodeRig::wait_for([&] { return requests_after(api, 0).count(commercial) == 2; }));
    }

    // The hosting kinds stay so projects load; their pages say Twitch no longer sends them.
    void hosting_kinds_say_they_are_no_longer_sent()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        // Three hosting kinds plus onraided, which must not carry the retirement note.
        NodeRig rig({{"R", {{"a", kind + "onhosted"}, {"b", kind + "onhosting"}, {"c", kind + "onunhost"},
                            {"d", kind + "onraided"}}}},
                    twitch_plugin(api, false));
        const QString ended = "Twitch no longer sends this event: hosting ended in October 2022.";
        // Each hosting kind's page carries the same note.
        for (const char* node : {"a", "b", "c"})
            QVERIFY2(rig.labels(node).contains(ended), node);
        QVERIFY(!rig.labels("d").contains(ended));
    }

    // The Test button fires the example event the page lists.
    void test_button_fires_the_example()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        // No account is needed: the Test button fires the example event locally.
        NodeRig rig({{"R", {{"s", kind + "onresub", {}, {{"got", "test.pass"}}}}}}, twitch_plugin(api, false));
        // The example text is shown on the page.
        QVERIFY(rig.labels("s").contains("This is a resub message."));
        QPushButton* test = rig.button("s", "Test");
        QVERIFY(test);
        test->click();
        QVERIFY(NodeRig::wait_for([&] { return rig.log.size() == 1; }));
        // The example event's keys must match exactly, in this order.
        QCOMPARE(rig.last_keys.value("got"),
                 (QStringList{"twitch login=getostrand", "twitch name=GetOstrand",
                              "twitch message=This is a resub message.", "twitch sub plan id=1000",
                              "twitch sub plan name=Level 1", "twitch streak months=6",
                              "twitch sharing streak?=true", "twitch sub months=6"}));
    }

    // Rows give a retired kind, its stored properties, the kind it should load as, and a
    // "key=value" string property the new node must hold, or empty to check the kind alone.
    void migrations_data()
    {
        QTest::addColumn<QString>("retired");
        QTest::addColumn<QList<QStringList>>("properties");
        QTest::addColumn<QString>("successor");
        QTest::addColumn<QString>("saved");
        // Mode 0 maps to deletemessage2 and mode 1 to clearchat.
        QTest::newRow("delete message") << "deletemessage" << QList<QStringList>{{"mode", "int", "0"}}
            << "deletemessage2" << QString();
        QTest::newRow("clear chat") << "deletemessage" << QList<QStringList>{{"mode", "int", "1"}}
            << "clearchat" << QString();
        // The raid's channel property reappears under !channel on raidchannel2.
        QTest::newRow("raid") << "raidchannel"
            << QList<QStringList>{{"channel", "string", "friend"}, {"mode", "int", "0"}}
            << "raidchannel2" << "!channel=friend";
        QTest::newRow("cancel raid") << "raidchannel" << QList<QStringList>{{"mode", "int", "1"}}
            << "cancelraid" << QString();
        // Operation 2 maps to timeoutviewer, which keeps the seconds as !timeoutsecs.
        QTest::newRow("time-out") << "setviewerstatus"
            << QList<QStringList>{{"user", "string", "viewer"}, {"timeoutsecs", "string", "60"},
                                  {"reason", "string", "spam"}, {"operation", "int", "2"}}
            << "timeoutviewer" << "!timeoutsecs=60";
        QTest::newRow("unVIP") << "setviewerstatus"
            << QList<QStringList>{{"user", "string", "viewer"}, {"operation", "int", "7"}}
            << "unvipviewer" << "!user=viewer";
        // Operation 8 has no successor, so the node keeps its retired kind.
        QTest::newRow("operation 8 fails") << "setviewerstatus"
            << QList<QStringList>{{"operation", "int", "8"}} << "setviewerstatus" << QString();
    }

    void migrations()
    {
        QFETCH(QString, retired);
        QFETCH(QList<QStringList>, properties);
        QFETCH(QString, successor);
        QFETCH(QString, saved);
        HttpTestServer api;
        QVERIFY(api.listen());
        NodeRig rig({{"R", {{"n", kind + retired, properties}}}}, twitch_plugin(api, false));
        // The kind after loading is the successor's.
        QCOMPARE(rig.manager("n").node().impl_id(), kind + successor);
        if (saved.isEmpty())
            return;
        // Collects only string-typed properties as key=value, in stored key order.
        QStringList found;
        const luma::model::PropertyCollection& stored = rig.manager("n").node().properties();
        for (const QString& key : stored.key_order())
            if (stored.find(key)->value().kind() == luma::model::ValueKind::String)
                found << key + '=' + QString::fromUtf8(stored.find(key)->value().as_string());
        // On failure the message lists every string property found.
        QVERIFY2(found.contains(saved), qPrintable(found.join(' ')));
    }

    // The preferences page follows the link; unlinking forgets the tokens.
    void preferences_page_follows_the_link()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        know_users(api);
        // A rack with no nodes: only the preferences page is under test.
        NodeRig rig({{"R", {}}}, twitch_plugin(api, true));
        QVERIFY(user_known(api));
        // Visible non-empty labels come first, then visible buttons in brackets, so the expected
        // lists follow that order.
        const auto page_texts = [&] {
            QStringList texts;
            QWidget* page = rig.preference_page("io.ostrand.twitch");
            for (QLabel* label : page->findChildren<QLabel*>())
                if (!label->isHidden() && !label->text().isEmpty())
                    texts << label->text();
            for (QPushButton* button : page->findChildren<QPushButton*>())
                if (!button->isHidden())
                    texts << "[" + button->text() + "]";
            return texts;
        };
        // Waits until the account's name has arrived and the page shows it.
        QVERIFY(NodeRig::wait_for([&] {
            return page_texts() == QStringList{"Account linked. Chat connects when a rack uses a Twitch chat node.",
                                               "Linked as GetOstrand", "[Unlink account]"};
        }));
        click_preference(rig, "Unlink account");
        QVERIFY(NodeRig::wait_for([&] {
            return page_texts() == QStringList{"No Twitch account is linked.", "[Link Twitch account]"};
        }));
        // Unlinking blanks both stored tokens.
        QCOMPARE(saved_preferences().mid(0, 2), (QStringList{"accesstoken=", "refreshtoken="}));
    }

    // Tokens survive a restart under the same scope list; an older list forces a new link.
    void stored_tokens_follow_the_scope_list()
    {
        HttpTestServer api;
        QVERIFY(api.listen());
        // Starts unlinked so only the loaded tokens matter.
        NodeRig rig({{"R", {}}}, twitch_plugin(api, false));
        // Tokens stored under an older scope list are blanked, and the last scope list is
        // rewritten to the current one.
        load_tokens("old-access", "old-refresh", "chat:read chat:edit");
        QCOMPARE(saved_preferences(),
                 (QStringList{"accesstoken=", "refreshtoken=", QString("lastscope=") + scopes}));
        // Under the current scope list the tokens are kept as loaded.
        load_tokens("access", "refresh", scopes);
        QCOMPARE(saved_preferences(),
                 (QStringList{"accesstoken=access", "refreshtoken=refresh", QString("lastscope=") + scopes}));
    }
};

// Generates main for the test class; the moc include below is needed because the Q_OBJECT class is
// declared in this file.
QTEST_MAIN(TestTwitchNodes)
#include "tst_twitch_nodes.moc"
