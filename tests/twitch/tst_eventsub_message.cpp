// The pure parts of the EventSub client: the message parser on messages shaped as Twitch
// documents them and on broken ones, the filter of repeated and stale deliveries, the close
// code table and the body that creates a subscription.
#include "eventsub_close_codes.h"
#include "eventsub_delivery.h"
#include "eventsub_message.h"
#include "eventsub_types.h"

#include <QJsonDocument>
#include <QTest>

using twitch::EventSubMessage;
using Type = EventSubMessage::Type;

// Registers the enum with the meta-type system, so a QTest data column can hold it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(Type)

namespace {

// A welcome whose keepalive_timeout_seconds is 10; the detail column expects that number after the
// session id.
constexpr char welcome[] = R"({"metadata":{"message_id":"96a3f3b5-5dec-4eed-908e-e11ee657416c",
  "message_type":"session_welcome","message_timestamp":"2023-07-19T14:56:51.634234626Z"},
  "payload":{"session":{"id":"AQoQILE98gtqShGmLD7AM6yJThAB","status":"connected",
  "connected_at":"2023-07-19T14:56:51.616329898Z","keepalive_timeout_seconds":10,"reconnect_url":null}}})";

// The event's user_name here is what the notification row expects as the third part of its detail.
constexpr char notification[] = R"({"metadata":{"message_id":"befa7b53-d79d-478f-86b9-120f112b044e",
  "message_type":"notification","message_timestamp":"2022-11-16T10:11:12.464757833Z",
  "subscription_type":"channel.follow","subscription_version":"2"},
  "payload":{"subscription":{"id":"f1c2a387-161a-49f9-a165-0f21d7a4e1c4","status":"enabled",
  "type":"channel.follow","version":"2","cost":0,"condition":{"broadcaster_user_id":"12826"},
  "transport":{"method":"websocket","session_id":"AQoQexAWVYKSTIu4ec_2VAxyuhAB"},
  "created_at":"2022-11-16T10:11:12.464757833Z"},
  "event":{"user_id":"1337","user_login":"awesome_user","user_name":"Awesome_User"}}})";

// (URLs are written with JSON's "\/": a "//" in a raw string hides the rest of the file from moc.)
constexpr char reconnect[] = R"({"metadata":{"message_id":"84c1e79a-2a4b-4c13-ba0b-4312293e9308",
  "message_type":"session_reconnect","message_timestamp":"2022-11-18T09:10:11.634234626Z"},
  "payload":{"session":{"id":"AQoQexAWVYKSTIu4ec_2VAxyuhAB","status":"reconnecting",
  "keepalive_timeout_seconds":null,"reconnect_url":"wss:\/\/eventsub.wss.twitch.tv?...",
  "connected_at":"2022-11-16T10:11:12.634234626Z"}}})";

// The payload has no event object, so user_name reads as empty and the revocation row's detail
// ends in a bare space.
constexpr char revocation[] = R"({"metadata":{"message_id":"84c1e79a-2a4b-4c13-ba0b-4312293e9308",
  "message_type":"revocation","message_timestamp":"2022-11-16T10:11:12.464757833Z",
  "subscription_type":"channel.follow","subscription_version":"2"},
  "payload":{"subscription":{"id":"f1c2a387-161a-49f9-a165-0f21d7a4e1c4","status":"authorization_revoked",
  "type":"channel.follow","version":"2","cost":0,"condition":{"broadcaster_user_id":"12826"},
  "transport":{"method":"websocket","session_id":"AQoQexAWVYKSTIu4ec_2VAxyuhAB"},
  "created_at":"2022-11-16T10:11:12.464757833Z"}}})";

// Qt::ISODateWithMs reads the trailing Z or offset as the zone. Expected times carry milliseconds
// only, so the parser must cut nanosecond stamps: 51.634234626Z is expected as 51.634.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

} // namespace

class TestEventSubMessage : public QObject {
    Q_OBJECT
private slots:
    // The detail column packs two or three fields joined by single spaces, so an empty field still
    // shows as a leading or trailing space.
    void messages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Type>("type");
        QTest::addColumn<QByteArray>("detail"); // session id, or subscription type and status
        QTest::addColumn<QDateTime>("sent");
        QTest::newRow("welcome") << QByteArray(welcome) << Type::welcome
            << QByteArray("AQoQILE98gtqShGmLD7AM6yJThAB 10") << utc("2023-07-19T14:56:51.634Z");
        // An empty payload has no session, so the detail is an empty session id, a space and a
        // keepalive of 0.
        QTest::newRow("keepalive")
            << QByteArray(R"({"metadata":{"message_id":"k","message_type":"session_keepalive",
                              "message_timestamp":"2023-07-19T10:11:12.634234626Z"},"payload":{}})")
            << Type::keepalive << QByteArray(" 0") << utc("2023-07-19T10:11:12.634Z");
        QTest::newRow("notification") << QByteArray(notification) << Type::notification
            << QByteArray("channel.follow enabled Awesome_User") << utc("2022-11-16T10:11:12.464Z");
        QTest::newRow("reconnect") << QByteArray(reconnect) << Type::reconnect
            << QByteArray("AQoQexAWVYKSTIu4ec_2VAxyuhAB 0") << utc("2022-11-18T09:10:11.634Z");
        // With no event, user_name is empty, which is why this row's detail ends in a space.
        QTest::newRow("revocation") << QByteArray(revocation) << Type::revocation
            << QByteArray("channel.follow authorization_revoked ") << utc("2022-11-16T10:11:12.464Z");
        // An unknown message_type still parses to a message of type unknown rather than to an
        // error, and with no payload its detail is " 0".
        QTest::newRow("unknown type, kept for the log")
            << QByteArray(R"({"metadata":{"message_id":"x","message_type":"session_party",
                              "message_timestamp":"2023-01-01T00:00:00Z"}})")
            << Type::unknown << QByteArray(" 0") << utc("2023-01-01T00:00:00.000Z");
        // 12:00:00.5 at +02:00 is 10:00:00.500 UTC. QDateTime equality compares instants, so the
        // zones need not match for QCOMPARE to pass.
        QTest::newRow("time with an offset")
            << QByteArray(R"({"metadata":{"message_id":"k","message_type":"session_keepalive",
                              "message_timestamp":"2023-07-19T12:00:00.5+02:00"}})")
            << Type::keepalive << QByteArray(" 0") << utc("2023-07-19T10:00:00.500Z");
    }

    // Every row must parse to a message with the row's type and time and a non-empty id.
    void messages()
    {
        QFETCH(QByteArray, text);
        QFETCH(Type, type);
        QFETCH(QByteArray, detail);
        QFETCH(QDateTime, sent);
        const auto parsed = twitch::parse_eventsub_message(text);
        QVERIFY(std::holds_alternative<EventSubMessage>(parsed));
        const EventSubMessage& message = std::get<EventSubMessage>(parsed);
        QCOMPARE(message.type, type);
        QCOMPARE(message.sent, sent);
        QVERIFY(!message.id.isEmpty());
        // Subscription messages are checked by type, status and the event's user_name, and session
        // messages by session id and keepalive seconds.
        const QByteArray got = type == Type::notification || type == Type::revocation
            ? message.subscription_type + ' ' + message.subscription_status + ' ' +
                  message.event.value("user_name").toString().toUtf8()
            : message.session_id + ' ' + QByteArray::number(message.keepalive_seconds);
        QCOMPARE(got, detail);
        if (type == Type::reconnect)
            QCOMPARE(message.reconnect_url.host(), "eventsub.wss.twitch.tv");
    }

    void broken_messages_are_refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("reason");
        // Sixty bytes of the welcome stop mid-object, so JSON parsing fails before any field is
        // looked at.
        QTest::newRow("cut off") << QByteArray(welcome).first(60) << QByteArray("malformed JSON");
        QTest::newRow("array") << QByteArray("[1,2]") << QByteArray("not a JSON object");
        // Empty input is reported as malformed JSON, not as a missing object.
        QTest::newRow("empty") << QByteArray() << QByteArray("malformed JSON");
        QTest::newRow("no metadata") << QByteArray(R"({"payload":{}})") << QByteArray("no message id or type");
        // Metadata that is present but is a string is treated like absent metadata.
        QTest::newRow("metadata not an object")
            << QByteArray(R"({"metadata":"notification"})") << QByteArray("no message id or type");
        QTest::newRow("no time")
            << QByteArray(R"({"metadata":{"message_id":"k","message_type":"session_keepalive"}})")
            << QByteArray("no valid message time");
        // A timestamp with neither Z nor an offset is expected to be refused rather than read in
        // some local zone.
        QTest::newRow("time without zone")
            << QByteArray(R"({"metadata":{"message_id":"k","message_type":"session_keepalive",
                              "message_timestamp":"2023-07-19T10:11:12"}})")
            << QByteArray("no valid message time");
        // Blanking the session id leaves the key with an empty value, which must be refused with a
        // reason that names the session id.
        QTest::newRow("welcome without session")
            << QByteArray(welcome).replace("AQoQILE98gtqShGmLD7AM6yJThAB", "") << QByteArray("session id");
        // Only the scheme changes, from wss to http, and a plain http reconnect URL is expected to
        // be refused.
        QTest::newRow("reconnect to http")
            << QByteArray(reconnect).replace("wss:", "http:") << QByteArray("reconnect URL");
        // QByteArray::replace removes every occurrence, so both the metadata's subscription_type
        // and the payload's type become empty.
        QTest::newRow("notification without type")
            << QByteArray(notification).replace("channel.follow", "") << QByteArray("no subscription type");
    }

    // The reason only has to contain the row's text, so the parser may add detail. On failure,
    // QVERIFY2 prints the full reason.
    void broken_messages_are_refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, reason);
        const auto parsed = twitch::parse_eventsub_message(text);
        QVERIFY(std::holds_alternative<twitch::EventSubParseError>(parsed));
        QVERIFY2(std::get<twitch::EventSubParseError>(parsed).reason.contains(reason),
                 std::get<twitch::EventSubParseError>(parsed).reason.constData());
    }

    // At-least-once delivery: a repeat is dropped, so is a stale message (and it is not
    // remembered, so its id does not shadow a later fresh one); the memory holds 1,000 ids.
    void delivery_filter()
    {
        twitch::DeliveryFilter filter;
        const QDateTime now = utc("2024-05-01T12:00:00.000Z");
        // A message sixty seconds old is inside the window and fresh. The same id again, even with
        // a newer time, is a repeat.
        QCOMPARE(filter.take("a", now.addSecs(-60), now), twitch::DeliveryFilter::fresh);
        QCOMPARE(filter.take("a", now, now), twitch::DeliveryFilter::repeated);
        // 601 s old is stale but 599 s is fresh, which puts the limit between them. If the stale b
        // had been stored, the second take of b would come back repeated.
        QCOMPARE(filter.take("b", now.addSecs(-601), now), twitch::DeliveryFilter::stale);
        QCOMPARE(filter.take("b", now.addSecs(-599), now), twitch::DeliveryFilter::fresh);
        // Ids 0 to 998 follow a and b, so a, b and the 999 new ids make 1,001 distinct ids.
        for (int i = 0; i < 999; ++i)
            QCOMPARE(filter.take(QByteArray::number(i), now, now), twitch::DeliveryFilter::fresh);
        // "a" was the oldest of 1,001: forgotten; "b" is still remembered.
        QCOMPARE(filter.take("a", now, now), twitch::DeliveryFilter::fresh);
        // Id "0" is still held after a was taken again, so forgetting drops only the oldest
        // entries and does not clear the memory.
        QCOMPARE(filter.take("0", now, now), twitch::DeliveryFilter::repeated);
    }

    void close_codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("meaning");
        // The enum is read into int constants because the action column is an int column, and the
        // test compares int(rule.action) against it.
        const int again = twitch::CloseRule::reconnect;
        const int ours = twitch::CloseRule::reconnect_our_fault;
        QTest::newRow("4000") << 4000 << again << "internal server error";
        // 4001 and 4003 are the codes expected to reconnect as this client's own fault; every
        // other row simply reconnects.
        QTest::newRow("4001") << 4001 << ours << "the client sent a message";
        QTest::newRow("4002") << 4002 << again << "ping";
        QTest::newRow("4003") << 4003 << ours << "no subscription";
        QTest::newRow("4004") << 4004 << again << "reconnect grace time";
        QTest::newRow("4005") << 4005 << again << "network timeout";
        QTest::newRow("4006") << 4006 << again << "network error";
        QTest::newRow("4007") << 4007 << again << "invalid reconnect";
        // 1006 is below 4000 and not in the table. It falls to a catch-all rule whose code is -1,
        // which still reconnects.
        QTest::newRow("1006, undocumented") << 1006 << again << "connection lost";
    }

    void close_codes()
    {
        QFETCH(int, code);
        QFETCH(int, action);
        QFETCH(QString, meaning);
        const twitch::CloseRule& rule = twitch::close_rule(code);
        // Codes of 4000 and up must return a rule carrying that same code; anything else gets the
        // -1 rule.
        QCOMPARE(rule.code, code >= 4000 ? code : -1);
        QCOMPARE(int(rule.action), action);
        // The row's meaning only has to appear within the rule's text, which may say more.
        QVERIFY2(QString::fromLatin1(rule.meaning).contains(meaning), rule.meaning);
    }

    // Follows and shoutouts name the broadcaster as moderator too; versions are the current ones.
    void subscription_bodies_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        const QByteArray transport = R"("transport":{"method":"websocket","session_id":"S1"})";
        QTest::newRow("follow") << QByteArray("channel.follow")
            << R"({"condition":{"broadcaster_user_id":"1001","moderator_user_id":"1001"},)" + transport +
                   R"(,"type":"channel.follow","version":"2"})";
        QTest::newRow("hype train") << QByteArray("channel.hype_train.end")
            << R"({"condition":{"broadcaster_user_id":"1001"},)" + transport +
                   R"(,"type":"channel.hype_train.end","version":"2"})";
        QTest::newRow("shoutout") << QByteArray("channel.shoutout.receive")
            << R"({"condition":{"broadcaster_user_id":"1001","moderator_user_id":"1001"},)" + transport +
                   R"(,"type":"channel.shoutout.receive","version":"1"})";
    }

    // subscription_type returns a pointer into a table, and null for a type it does not know, as
    // the last check shows.
    void subscription_bodies()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        const twitch::SubscriptionType* row = twitch::subscription_type(type);
        QVERIFY(row);
        // The body is compared byte for byte, so key order, the absence of spaces and the quoting
        // of ids all matter.
        QCOMPARE(twitch::subscription_body(*row, "1001", "S1"), body);
        QVERIFY(!twitch::subscription_type("channel.unknown"));
    }
};

QTEST_MAIN(TestEventSubMessage)
#include "tst_eventsub_message.moc"
