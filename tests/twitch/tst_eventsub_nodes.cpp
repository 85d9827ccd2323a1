// The EventSub source kinds in racks, in the plugin as the host loads it, fed by the EventSub
// stand-in: each kind's keys from recorded notifications, only the wanted types subscribed
// (within Twitch's window), subscriptions deleted with their last node and on unlink, a
// silent session replaced, session_reconnect followed without loss or repeats, repeated and
// stale messages dropped, revocations shown, the close codes, bad input survived, the reward
// choice, and stored tokens of an older permission list.
#include "log_capture.h"
#include "twitch_rig.h"

#include "engine/node_manager.h"
#include "model/property_collection.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QSignalSpy>

using luma::test::EventSubTestServer;
using luma::test::HttpAnswer;
using luma::test::HttpTestServer;
using luma::test::NodeRig;
using luma::test::NodeSpec;
using namespace luma::test::twitch_rig;

namespace {

// The only EventSub type a follow node needs; most tests below use a single follow node.
constexpr char follow_type[] = "channel.follow";

// QJsonDocument::object returns an empty object for text that is not an object, so a broken row
// literal would send an empty event.
QJsonObject json(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// A follow event whose login is the given text, so logins(rig) shows which notifications fired the
// rack and in what order. The display name is the login in upper case.
QJsonObject follower(const QString& login)
{
    return {{"user_id", "9001"}, {"user_login", login}, {"user_name", login.toUpper()},
            {"broadcaster_user_id", "1001"}, {"followed_at", "2023-07-15T18:16:11.17106713Z"}};
}

// The broadcaster known to the API, the stand-in serving the subscription endpoint.
struct Events {
    // Both services are set up before either listens, so the API already knows the users and
    // routes subscription calls to the events server. Returns false if either cannot listen.
    bool start()
    {
        know_users(api);
        events.serve_subscriptions(api);
        return api.listen() && events.listen();
    }

    // A linked rig with these nodes in rack "R", once the subscriptions for want types exist.
    std::unique_ptr<NodeRig> rig(const QList<NodeSpec>& nodes, const QStringList& want)
    {
        // The rig is null when a server cannot start, and the calling test then fails on
        // QVERIFY(rig).
        if (!start())
            return nullptr;
        // One rack named R holding the given nodes, with the plugin built against both servers.
        auto made = std::make_unique<NodeRig>(QList<luma::test::RackSpec>{{"R", nodes}},
                                              twitch_plugin(api, true, nullptr, &events));
        // The rig is returned only once the events server holds exactly the wanted types, so each
        // test starts with its subscriptions in place. want must be sorted, because types() is.
        if (!NodeRig::wait_for([&] { return types() == want; }))
            return nullptr;
        return made;
    }

    QStringList types() const
    {
        QStringList found;
        for (const EventSubTestServer::Subscription& subscription : events.subscriptions)
            found << subscription.type;
        // Sorting makes the comparison independent of the order in which subscriptions were made.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Waits for a new session (after before connections) to hold its subscriptions again.
    bool subscribed_again(int before, qsizetype count, int timeout_ms = 30000)
    {
        // All conditions must hold together: a connection later than before, the given number of
        // subscriptions, each naming the session the events server lists first, and just one open
        // session.
        return NodeRig::wait_for([&] {
            return events.connections() > before && events.subscriptions.size() == count &&
                   std::all_of(events.subscriptions.begin(), events.subscriptions.end(), [&](const auto& s) {
                       return s.session == events.session_ids().value(0) && events.open_sessions() == 1;
                   });
        }, timeout_ms);
    }

    HttpTestServer api;
    EventSubTestServer events;
};

// The login key of each firing, in firing order; a firing without one adds an empty string through
// value(0).
QStringList logins(const NodeRig& rig)
{
    QStringList found;
    for (const QStringList& keys : rig.keys)
        found << keys.filter("twitch login=").value(0);
    return found;
}

// Collects the texts of labels under page that are not hidden and not empty, for checking status
// lines on preference pages.
QStringList page_texts(QWidget* page)
{
    QStringList texts;
    for (QLabel* label : page->findChildren<QLabel*>())
        if (!label->isHidden() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

class TestEventSubNodes : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a node kind, its properties as name, type and value triples, the EventSub
    // type it must subscribe to, an event payload, and keys the firing must carry.
    void kinds_fire_from_notifications_data()
    {
        QTest::addColumn<QString>("node_kind");
        QTest::addColumn<QList<QStringList>>("properties");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<QStringList>("keys");

        // One payload serves both reward rows, so the node with a chosen reward must fire exactly
        // as the any-reward node does.
        const QByteArray redemption = R"({"id":"17fa2df1-ad76-4804-bfa5-a40ef63efe63","broadcaster_user_id":"1001",
            "broadcaster_user_login":"getostrand","broadcaster_user_name":"GetOstrand","user_id":"9001",
            "user_login":"cooler_user","user_name":"Cooler_User","user_input":"pogchamp","status":"unfulfilled",
            "reward":{"id":"92af127c-7326-4483-a52b-b0da0be61c01","title":"Hydrate","cost":100,"prompt":"drink"},
            "redeemed_at":"2020-07-15T17:16:03.17106713Z"})";
        const QStringList redeemed{"twitch reward title=Hydrate", "twitch reward id=92af127c-7326-4483-a52b-b0da0be61c01",
                                   "twitch reward cost=100", "twitch name=Cooler_User", "twitch login=cooler_user",
                                   "twitch user id=9001", "twitch user input=pogchamp",
                                   "twitch redemption id=17fa2df1-ad76-4804-bfa5-a40ef63efe63"};
        QTest::newRow("reward, any") << "onrewardredeemed" << QList<QStringList>{}
            << "channel.channel_points_custom_reward_redemption.add" << redemption << redeemed;
        // The properties choose the payload's own reward id, so this node must fire as well.
        QTest::newRow("reward, the chosen one") << "onrewardredeemed"
            << QList<QStringList>{{"reward id", "string", "92af127c-7326-4483-a52b-b0da0be61c01"},
                                  {"reward title", "string", "Hydrate"}}
            << "channel.channel_points_custom_reward_redemption.add" << redemption << redeemed;
        QTest::newRow("follow") << "onfollow" << QList<QStringList>{} << "channel.follow"
            << QByteArray(R"({"user_id":"1234","user_login":"cool_user","user_name":"Cool_User",
                             "broadcaster_user_id":"1001","followed_at":"2020-07-15T18:16:11.17106713Z"})")
            << QStringList{"twitch name=Cool_User", "twitch login=cool_user", "twitch user id=1234"};
        const QByteArray train = R"({"id":"1b0AsbInCHZW2SQFQkCzqN07Ib2","broadcaster_user_id":"1001","total":137,
            "progress":137,"goal":500,"top_contributions":[],"level":2,"all_time_high_level":4,
            "all_time_high_total":2845,"type":"regular","is_shared_train":false,
            "started_at":"2020-07-15T17:16:03.17106713Z","expires_at":"2020-07-15T17:16:11.17106713Z"})";
        // Phase values 0, 1 and 2 map to the begin, progress and end types; begin and progress
        // share one payload.
        QTest::newRow("hype train begins") << "onhypetrain" << QList<QStringList>{{"phase", "int", "0"}}
            << "channel.hype_train.begin" << train
            << QStringList{"twitch hype train level=2", "twitch hype train total=137", "twitch hype train goal=500"};
        QTest::newRow("hype train progresses") << "onhypetrain" << QList<QStringList>{{"phase", "int", "1"}}
            << "channel.hype_train.progress" << train
            << QStringList{"twitch hype train level=2", "twitch hype train total=137", "twitch hype train goal=500"};
        // The end payload has no goal field, so the goal key is present but empty.
        QTest::newRow("hype train ends") << "onhypetrain" << QList<QStringList>{{"phase", "int", "2"}}
            << "channel.hype_train.end"
            << QByteArray(R"({"id":"1b0A","broadcaster_user_id":"1001","level":5,"total":4200,"top_contributions":[],
                             "type":"regular","started_at":"2020-07-15T17:16:03.17106713Z",
                             "ended_at":"2020-07-15T17:16:11.17106713Z","cooldown_ends_at":"2020-07-15T18:16:11.17106713Z"})")
            << QStringList{"twitch hype train level=5", "twitch hype train total=4200", "twitch hype train goal="};
        // A poll that has only begun has no winner, so the winner key is empty. The choices are
        // joined with a comma and a space, in payload order.
        QTest::newRow("poll begins") << "onpoll" << QList<QStringList>{} << "channel.poll.begin"
            << QByteArray(R"({"id":"1243456","broadcaster_user_id":"1001","title":"Are shoes not just really hard socks?",
                             "choices":[{"id":"123","title":"Yeah!"},{"id":"124","title":"No!"},{"id":"125","title":"Maybe!"}],
                             "bits_voting":{"is_enabled":true,"amount_per_vote":10},
                             "channel_points_voting":{"is_enabled":true,"amount_per_vote":10},
                             "started_at":"2020-07-15T17:16:03.17106713Z","ends_at":"2020-07-15T17:16:08.17106713Z"})")
            << QStringList{"twitch poll title=Are shoes not just really hard socks?",
                           "twitch poll choices=Yeah!, No!, Maybe!", "twitch poll winner="};
        // Yeah! and Maybe! tie at 12 votes and both are named. Maybe! has only a votes field, so
        // the count comes from votes.
        QTest::newRow("poll ends in a tie") << "onpoll" << QList<QStringList>{{"phase", "int", "1"}} << "channel.poll.end"
            << QByteArray(R"({"id":"1243456","broadcaster_user_id":"1001","title":"Socks?","status":"completed",
                             "choices":[{"id":"123","title":"Yeah!","bits_votes":5,"channel_points_votes":7,"votes":12},
                                        {"id":"124","title":"No!","bits_votes":0,"channel_points_votes":3,"votes":3},
                                        {"id":"125","title":"Maybe!","votes":12}],
                             "started_at":"2020-07-15T17:16:03.17106713Z","ended_at":"2020-07-15T17:16:11.17106713Z"})")
            << QStringList{"twitch poll title=Socks?", "twitch poll choices=Yeah!, No!, Maybe!",
                           "twitch poll winner=Yeah!, Maybe!"};
        const QByteArray outcomes = R"("outcomes":[{"id":"1243456","title":"Yeah!","color":"blue"},
                                                   {"id":"2243456","title":"No!","color":"pink"}])";
        // The outcomes list is shared by the prediction rows. At begin there is no outcome yet,
        // and the canceled flag reads empty.
        QTest::newRow("prediction begins") << "onprediction" << QList<QStringList>{} << "channel.prediction.begin"
            << R"({"id":"1243456","broadcaster_user_id":"1001","title":"Are shoes not just really hard socks?",)" + outcomes +
                   R"(,"started_at":"2020-07-15T17:16:03.17106713Z","locks_at":"2020-07-15T17:21:03.17106713Z"})"
            << QStringList{"twitch prediction title=Are shoes not just really hard socks?", "twitch prediction outcome=",
                           "twitch prediction canceled?="};
        QTest::newRow("prediction locks") << "onprediction" << QList<QStringList>{{"phase", "int", "1"}}
            << "channel.prediction.lock"
            << R"({"id":"1243456","title":"Socks?",)" + outcomes + R"(,"locked_at":"2020-07-15T17:21:03.17106713Z"})"
            << QStringList{"twitch prediction title=Socks?", "twitch prediction outcome="};
        // The winning id is matched against the outcome list, which gives No! as the outcome.
        QTest::newRow("prediction resolved") << "onprediction" << QList<QStringList>{{"phase", "int", "2"}}
            << "channel.prediction.end"
            << R"({"id":"1243456","title":"Socks?","winning_outcome_id":"2243456",)" + outcomes +
                   R"(,"status":"resolved","ended_at":"2020-07-15T17:16:11.17106713Z"})"
            << QStringList{"twitch prediction title=Socks?", "twitch prediction outcome=No!",
                           "twitch prediction canceled?="};
        // A null winning id leaves the outcome empty, and the canceled status sets canceled? to
        // true.
        QTest::newRow("prediction canceled") << "onprediction" << QList<QStringList>{{"phase", "int", "2"}}
            << "channel.prediction.end"
            << R"({"id":"1243456","title":"Socks?","winning_outcome_id":null,)" + outcomes +
                   R"(,"status":"canceled","ended_at":"2020-07-15T17:16:11.17106713Z"})"
            << QStringList{"twitch prediction outcome=", "twitch prediction canceled?=true"};
        // The stream rows only check that the rack fires; with no keys listed, the key loop checks
        // nothing.
        QTest::newRow("stream online") << "onstreamonline" << QList<QStringList>{} << "stream.online"
            << QByteArray(R"({"id":"9001","broadcaster_user_id":"1001","type":"live","started_at":"2020-10-11T10:11:12.123Z"})")
            << QStringList{};
        QTest::newRow("stream offline") << "onstreamoffline" << QList<QStringList>{} << "stream.offline"
            << QByteArray(R"({"broadcaster_user_id":"1001","broadcaster_user_login":"getostrand"})") << QStringList{};
        // is_automatic false comes out as an empty value, like the prediction's canceled flag when
        // not canceled.
        QTest::newRow("ad break") << "onadbreak" << QList<QStringList>{} << "channel.ad_break.begin"
            << QByteArray(R"({"duration_seconds":60,"started_at":"2019-11-16T10:11:12.634234626Z","is_automatic":false,
                             "broadcaster_user_id":"1001","requester_user_id":"1001"})")
            << QStringList{"twitch ad seconds=60", "twitch ad automatic?="};
        // The name and login keys come from the sending broadcaster's fields, not from the
        // receiving broadcaster's id.
        QTest::newRow("shoutout received") << "onshoutoutreceived" << QList<QStringList>{} << "channel.shoutout.receive"
            << QByteArray(R"({"broadcaster_user_id":"1001","from_broadcaster_user_id":"12826",
                             "from_broadcaster_user_login":"twitch","from_broadcaster_user_name":"Twitch",
                             "viewer_count":860,"started_at":"2022-07-26T17:00:03.17106713Z"})")
            << QStringList{"twitch name=Twitch", "twitch login=twitch", "twitch viewer count=860"};
    }

    // The rack fires from the stand-in's notification with the kind's keys.
    void kinds_fire_from_notifications()
    {
        QFETCH(QString, node_kind);
        QFETCH(QList<QStringList>, properties);
        QFETCH(QString, type);
        QFETCH(QByteArray, event);
        QFETCH(QStringList, keys);
        Events services;
        // A single node s of the row's kind and properties, whose got output goes to test.pass;
        // the rig waits until exactly the row's type is subscribed.
        const auto rig = services.rig({{"s", kind + node_kind, properties, {{"got", "test.pass"}}}}, {type});
        QVERIFY(rig);
        // The test fails at once if the events server could not send the notification.
        QVERIFY(services.events.notify(type, json(event)));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() == 1; }));
        const QStringList got = rig->last_keys.value("got");
        // Listed keys need only be present, so extra keys pass. On failure, the message shows
        // every key that did arrive.
        for (const QString& key : keys)
            QVERIFY2(got.contains(key), qPrintable(got.join(" | ")));
    }

    // Only the types of the nodes present are subscribed, right after the welcome, for the
    // broadcaster; a node added later subscribes then; the last node of a type gone deletes
    // its subscription; unlinking deletes the rest and closes the socket.
    void subscribes_only_what_nodes_need()
    {
        // Two hype-train nodes share one type and the chat node needs no EventSub type, so four
        // nodes want only two subscriptions.
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow"},
                                       {"h", kind + "onhypetrain", {{"phase", "int", "2"}}},
                                       {"h2", kind + "onhypetrain", {{"phase", "int", "2"}}},
                                       {"c", kind + "onchatmessage"}},
                                      {"channel.follow", "channel.hype_train.end"});
        QVERIFY(rig);
        // The pause gives any unwanted extra subscription time to appear before the exact
        // comparison.
        QTest::qWait(300);
        EventSubTestServer& events = services.events;
        QCOMPARE(services.types(), (QStringList{"channel.follow", "channel.hype_train.end"}));
        for (const EventSubTestServer::Subscription& subscription : events.subscriptions) {
            // Each subscription is made within ten seconds of the welcome, on the first session,
            // at version 2, for broadcaster 1001.
            QVERIFY(subscription.ms_after_welcome < 10000);
            QCOMPARE(subscription.session, events.session_ids().value(0));
            QCOMPARE(subscription.version, "2");
            QCOMPARE(subscription.condition.value("broadcaster_user_id").toString(), "1001");
        }
        // Index 0 is taken to be the follow subscription, which must also name the broadcaster as
        // moderator.
        QCOMPARE(events.subscriptions[0].condition.value("moderator_user_id").toString(), "1001");
        QCOMPARE(events.connections(), 1);

        // A poll node added to the running rack must cause its own subscription, without waiting
        // for a new session.
        rig->add_node("R", "p", kind + "onpoll");
        QVERIFY(NodeRig::wait_for([&] { return services.types().contains("channel.poll.begin"); }));
        // Index 1 is taken to be the hype-train subscription; its id is kept to check the deletion
        // below.
        const QByteArray train = events.subscriptions[1].id;
        // Removing one of two hype-train nodes must not delete their shared subscription; the
        // pause gives a wrong deletion time to show.
        rig->remove_node("R", "h");
        QTest::qWait(300);
        QVERIFY(events.deleted.isEmpty());
        rig->remove_node("R", "h2");
        // Only when the last hype-train node goes is its subscription deleted, and no other.
        QVERIFY(NodeRig::wait_for([&] { return events.deleted == QStringList{QString::fromUtf8(train)}; }));
        QCOMPARE(services.types(), (QStringList{"channel.follow", "channel.poll.begin"}));

        // Unlinking deletes the two subscriptions left, making three deletions in all, and closes
        // the session without opening another.
        click_preference(*rig, "Unlink account");
        QVERIFY(NodeRig::wait_for([&] { return events.subscriptions.isEmpty() && events.open_sessions() == 0; }));
        QCOMPARE(events.deleted.size(), 3);
        QCOMPARE(events.connections(), 1);
    }

    // A rack without EventSub nodes opens no events connection.
    void no_connection_without_event_nodes()
    {
        Events services;
        QVERIFY(services.start());
        // The rack's only node is not an EventSub source.
        NodeRig rig({{"R", {{"a", kind + "startcommercial"}}}}, twitch_plugin(services.api, true, nullptr, &services.events));
        // The user lookup must reach the API first, so the half-second pause that follows covers
        // the time a connection would open.
        QVERIFY(user_known(services.api));
        QTest::qWait(500);
        QCOMPARE(services.events.connections(), 0);
    }

    // A session silent beyond its keep-alive time (plus slack) is replaced and subscribed again.
    void missing_keepalive_reconnects()
    {
        Events services;
        // A one-second keep-alive with a silent events server forces a timeout; the log line
        // checked below gives the wait as six seconds.
        services.events.keepalive_seconds = 1;
        services.events.silent = true;
        luma::test::LogCapture log;
        const auto rig = services.rig({{"f", kind + "onfollow", {}, {{"got", "test.pass"}}}}, {follow_type});
        QVERIFY(rig);
        // More than one connection means the silent first session was dropped and a second one
        // holds the follow subscription.
        QVERIFY(services.subscribed_again(1, 1));
        QVERIFY(log.lines.contains("Twitch EventSub: no message within 6 s, reconnecting"));
        // A notification sent after the switch must still fire the rack, through the new session.
        QVERIFY(services.events.notify(follow_type, follower("after")));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() == 1; }));
    }

    // Events on the old socket, on both while both are open, and on the new one arrive once
    // each; the subscriptions move with the session, none is made again.
    void session_reconnect_loses_and_repeats_nothing()
    {
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow", {}, {{"got", "test.pass"}}}}, {follow_type});
        QVERIFY(rig);
        EventSubTestServer& events = services.events;
        // The count of POST requests so far, which includes the subscription creation. An equal
        // count at the end shows the move made none.
        const qsizetype posts = requests_after(services.api, 0).filter("POST").size();
        // The same message id is sent on both sockets while both are open, right as the new
        // session opens, and it must fire once. The connection is single-shot, so later sessions
        // do not send it again.
        connect(&events, &EventSubTestServer::session_opened, this,
                [&] { events.notify_all(follow_type, follower("both"), "m-both"); }, Qt::SingleShotConnection);
        events.ask_to_reconnect();
        // m-old goes out on the old socket before the move is done.
        QVERIFY(events.notify(follow_type, follower("old"), "m-old"));
        // Two connections with one open means the client has moved and the old socket is closed.
        QVERIFY(NodeRig::wait_for([&] { return events.connections() == 2 && events.open_sessions() == 1; }));
        // m-old again, now on the new socket, must be dropped as a repeat.
        QVERIFY(events.notify(follow_type, follower("old"), "m-old"));
        QVERIFY(events.notify(follow_type, follower("new"), "m-new"));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() >= 3; }));
        // The pause after three firings gives a wrongly passed fourth time to arrive.
        QTest::qWait(300);
        // Each login appears once, in sending order, although m-both went to two sockets and m-old
        // was sent twice.
        QCOMPARE(logins(*rig), (QStringList{"twitch login=old", "twitch login=both", "twitch login=new"}));
        QCOMPARE(requests_after(services.api, 0).filter("POST").size(), posts);
        // Still one subscription and no new POST, so it moved with the session instead of being
        // made again.
        QCOMPARE(events.subscriptions.size(), 1);
    }

    // A reconnect URL that fails (4007) leads to a fresh connection to the main URL.
    void failed_reconnect_starts_afresh()
    {
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow", {}, {{"got", "test.pass"}}}}, {follow_type});
        QVERIFY(rig);
        // Set only after the rig is up, so the first session connects normally and only the
        // reconnect URL fails.
        services.events.refuse_reconnect = true;
        luma::test::LogCapture log;
        services.events.ask_to_reconnect();
        // The first session and the refused reconnect make two connections, so a fresh third one
        // must hold the subscription.
        QVERIFY(services.subscribed_again(2, 1));
        QVERIFY2(log.lines.contains("Twitch EventSub: the reconnect socket closed (4007 invalid reconnect), "
                                    "connecting afresh"),
                 qPrintable(log.lines.join('\n')));
        QVERIFY(services.events.notify(follow_type, follower("after")));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() == 1; }));
    }

    void repeated_and_stale_messages_are_dropped()
    {
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow", {}, {{"got", "test.pass"}}}}, {follow_type});
        QVERIFY(rig);
        EventSubTestServer& events = services.events;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // m-1 is fresh at 30 s old. m-1 again is a repeat despite its new time. m-2 at eleven
        // minutes is past the ten-minute window shown in the filter test. m-3 is fresh.
        QVERIFY(events.notify(follow_type, follower("first"), "m-1", now.addSecs(-30)));
        QVERIFY(events.notify(follow_type, follower("again"), "m-1", now));
        QVERIFY(events.notify(follow_type, follower("stale"), "m-2", now.addSecs(-11 * 60)));
        QVERIFY(events.notify(follow_type, follower("last"), "m-3", now));
        // After two firings, the pause lets a wrongly passed third one show.
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() >= 2; }));
        QTest::qWait(300);
        QCOMPARE(logins(*rig), (QStringList{"twitch login=first", "twitch login=last"}));
    }

    // A revocation is logged and shown on the node's page and the Twitch page, until a new
    // session subscribes again.
    void revocation_is_shown()
    {
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow"}}, {follow_type});
        QVERIFY(rig);
        luma::test::LogCapture log;
        // The events server sends a revocation for the follow type with this status.
        QVERIFY(services.events.revoke(follow_type, "authorization_revoked"));
        QVERIFY(NodeRig::wait_for([&] {
            // The node's own page shows the status Twitch gave.
            return rig->labels("f").contains("Twitch does not send these events: authorization_revoked");
        }));
        QVERIFY(page_texts(rig->preference_page("io.ostrand.twitch"))
                    .contains("Twitch ended the events of channel.follow: authorization_revoked"));
        // Exactly one log line mentions the revocation, with the type and status.
        QCOMPARE(log.lines.filter("revoked"),
                 QStringList{"Twitch EventSub: Twitch revoked the subscription to channel.follow: authorization_revoked"});
        // The next session subscribes again; once Twitch accepts, the line goes.
        services.events.close_sessions(4000);
        // Code 4000 makes the client reconnect; more than one connection shows a new session holds
        // the subscription.
        QVERIFY(services.subscribed_again(1, 1));
        QVERIFY(NodeRig::wait_for([&] {
            return !rig->labels("f").contains("Twitch does not send these events: authorization_revoked");
        }));
    }

    void close_codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("logged");
        // The reconnecting codes log the meaning and then the reason. 4001 and 4003 also say the
        // fault is this client's, before the reason.
        QTest::newRow("4000 server error") << 4000
            << "Twitch EventSub: the server closed the connection (4000, internal server error) oops";
        QTest::newRow("4001 our fault") << 4001
            << "Twitch EventSub: the server closed the connection (4001, the client sent a message, which the "
               "server does not accept), a fault of this client: oops";
        QTest::newRow("4003 our fault") << 4003
            << "Twitch EventSub: the server closed the connection (4003, the connection had no subscription "
               "within the time allowed), a fault of this client: oops";
        QTest::newRow("4007 invalid reconnect") << 4007
            << "Twitch EventSub: the server closed the connection (4007, invalid reconnect) oops";
    }

    // Each close is logged with its meaning, then a fresh session is made and subscribed.
    void close_codes()
    {
        QFETCH(int, code);
        QFETCH(QString, logged);
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow", {}, {{"got", "test.pass"}}}}, {follow_type});
        QVERIFY(rig);
        luma::test::LogCapture log;
        // Every open session is closed with the row's code and the reason oops, which the logged
        // line must end with.
        services.events.close_sessions(code, "oops");
        QVERIFY(services.subscribed_again(1, 1));
        QVERIFY2(log.lines.contains(logged), qPrintable(log.lines.join('\n')));
        QVERIFY(services.events.notify(follow_type, follower("after")));
        // One firing after the close shows that events flow on the fresh session.
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() == 1; }));
    }

    // Unreadable messages, unknown types and unwanted notifications are logged once and
    // ignored; a message over 1 MB ends that socket only; events keep coming.
    void bad_input_is_survived()
    {
        Events services;
        const auto rig = services.rig({{"f", kind + "onfollow", {}, {{"got", "test.pass"}}}}, {follow_type});
        QVERIFY(rig);
        EventSubTestServer& events = services.events;
        luma::test::LogCapture log;
        // A well-formed message whose type is unknown, unlike the unreadable text sent next to it.
        const QString unknown = R"({"metadata":{"message_id":"u","message_type":"session_party",
                                    "message_timestamp":"2023-01-01T00:00:00Z"},"payload":{}})";
        // Each bad input is sent twice yet must be logged once. The poll notifications carry
        // distinct ids, so the second is not dropped as a repeat before it could be logged.
        for (int i = 0; i < 2; ++i) {
            events.send_text("{not json");
            events.send_text(unknown);
            events.notify_all("channel.poll.begin", {{"title", "?"}}, "m-poll-" + QByteArray::number(i));
        }
        // A wanted follow after the junk must still fire the rack exactly once.
        QVERIFY(events.notify(follow_type, follower("after junk")));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() == 1; }));
        QCOMPARE(log.lines.filter("cannot read").size(), 1);
        QCOMPARE(log.lines.filter("unknown type \"session_party\"").size(), 1);
        QCOMPARE(log.lines.filter("channel.poll.begin, which no node asked for").size(), 1);

        // 1100 × 1024 characters is over 1 MB. That socket is dropped, a new session subscribes
        // again, and a later follow fires as the second firing.
        events.send_text(QString(1100 * 1024, 'x'));
        QVERIFY(services.subscribed_again(1, 1));
        QVERIFY(events.notify(follow_type, follower("after huge")));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() == 2; }));
    }

    // The page lists the channel's rewards after "Any reward"; the chosen one names the node
    // and alone fires it.
    void reward_choice()
    {
        Events services;
        // The rewards endpoint answers with two rewards, so the choice list has three entries with
        // the any-reward entry first.
        services.api.answer("/helix/channel_points/custom_rewards",
                            {200, R"({"data":[{"id":"r-1","title":"Hydrate","cost":100},{"id":"r-2","title":"Stretch","cost":50}]})"});
        const auto rig = services.rig({{"s", kind + "onrewardredeemed", {}, {{"got", "test.pass"}}}},
                                      {"channel.channel_points_custom_reward_redemption.add"});
        QVERIFY(rig);
        QComboBox* select = nullptr;
        QVERIFY(NodeRig::wait_for([&] {
            // The page fills only after the rewards request returns, so the combo box is looked up
            // inside the wait.
            select = rig->page("s")->findChild<QComboBox*>();
            return select && select->count() == 3;
        }));
        QCOMPARE(select->itemText(0), "Any reward");
        QCOMPARE(select->itemText(2), "Stretch");
        QVERIFY(requests_after(services.api, 0).contains("GET /helix/channel_points/custom_rewards?broadcaster_id=1001"));
        // setCurrentIndex does not emit activated, which QComboBox emits only for a user's choice,
        // so the test emits it to act as the user.
        select->setCurrentIndex(2);
        emit select->activated(2);
        QVERIFY(NodeRig::wait_for([&] { return rig->node_name("s") == "On reward \"Stretch\""; }));
        // The choice is stored on the node as two properties, the reward's id and its title.
        const auto stored = rig->manager("s").snapshot();
        QCOMPARE(stored->find(kind + "onrewardredeemed.reward id")->value().as_string(), "r-2");
        QCOMPARE(stored->find(kind + "onrewardredeemed.reward title")->value().as_string(), "Stretch");
        // Each redemption uses its reward title as the login, so logins shows which redemptions
        // fired.
        const auto redeem = [&](const QString& id, const QString& title) {
            return services.events.notify("channel.channel_points_custom_reward_redemption.add",
                                          {{"id", "x-" + id}, {"user_login", title},
                                           {"reward", QJsonObject{{"id", id}, {"title", title}}}});
        };
        QVERIFY(redeem("r-1", "Hydrate"));
        QVERIFY(redeem("r-2", "Stretch"));
        QVERIFY(NodeRig::wait_for([&] { return rig->log.size() >= 1; }));
        QTest::qWait(300);
        // Only the chosen reward fired; the redemption of the other reward was filtered out.
        QCOMPARE(logins(*rig), QStringList{"twitch login=Stretch"});
    }

    // Tokens stored under the older permission list are left, and the user is told why.
    void older_permissions_ask_to_link_again()
    {
        Events services;
        QVERIFY(services.start());
        // An empty rack with no events server; the tokens are loaded after the plugin is up.
        NodeRig rig({{"R", {}}}, twitch_plugin(services.api, false));
        // The permission list given with these tokens is an older one, which the page must answer
        // with the request to link again.
        load_tokens("old-access", "old-refresh", "chat:read chat:edit channel:manage:raids");
        const QString ask = "Lumawell needs new permissions from Twitch for its new events. Link your Twitch account again.";
        QVERIFY(page_texts(rig.preference_page("io.ostrand.twitch")).contains(ask));
        // The first two saved preferences are the token keys with empty values, so the old tokens
        // are not kept.
        QCOMPARE(saved_preferences().mid(0, 2), (QStringList{"accesstoken=", "refreshtoken="}));
        // Tokens with the current permission list make the request disappear from the page.
        load_tokens("access", "refresh", scopes);
        QVERIFY(NodeRig::wait_for([&] { return !page_texts(rig.preference_page("io.ostrand.twitch")).contains(ask); }));
    }
};

QTEST_MAIN(TestEventSubNodes)
#include "tst_eventsub_nodes.moc"
