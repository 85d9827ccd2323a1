/*
 * Reads one EventSub WebSocket message from its text. The JSON is parsed and the metadata's id,
 * type and time are required; then the payload is read by type, with session fields for welcome
 * and reconnect, and subscription and event for notification and revocation. Any failed check
 * returns an error with a reason instead of a partial message. Timestamps pass through
 * parse_rfc3339, which trims the fraction to milliseconds before Qt reads it.
 */
#include "eventsub_message.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <utility>

namespace twitch {

namespace {

using Type = EventSubMessage::Type;

// A type name not in this table leaves the message's type unknown; such a message still parses,
// with only its metadata read.
constexpr std::array<std::pair<const char*, Type>, 5> types{{
    {"session_welcome", Type::welcome},
    {"session_keepalive", Type::keepalive},
    {"notification", Type::notification},
    {"session_reconnect", Type::reconnect},
    {"revocation", Type::revocation},
}};

QByteArray text_of(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString().toUtf8();
}

void read_session(EventSubMessage& message, const QJsonObject& session)
{
    message.session_id = text_of(session, "id");
    // A negative or missing timeout reads as 0, which means none was given.
    message.keepalive_seconds = qMax(0, session.value(QLatin1String("keepalive_timeout_seconds")).toInt());
    const QString url = session.value(QLatin1String("reconnect_url")).toString();
    // An absent URL leaves reconnect_url invalid. A present one is parsed strictly, so a malformed
    // URL is invalid too and fails the reconnect check in parse_eventsub_message.
    if (!url.isEmpty())
        message.reconnect_url = QUrl(url, QUrl::StrictMode);
}

void read_subscription(EventSubMessage& message, const QJsonObject& payload)
{
    const QJsonObject subscription = payload.value(QLatin1String("subscription")).toObject();
    message.subscription_id = text_of(subscription, "id");
    message.subscription_status = text_of(subscription, "status");
    // Values from the metadata win; the payload's subscription only fills those the metadata left
    // empty.
    if (message.subscription_type.isEmpty())
        message.subscription_type = text_of(subscription, "type");
    if (message.subscription_version.isEmpty())
        message.subscription_version = text_of(subscription, "version");
}

} // namespace

QDateTime parse_rfc3339(QByteArrayView text)
{
    // Qt reads at most milliseconds: further digits of the fraction are cut.
    QByteArray cut = text.toByteArray();
    // Trims the fraction to three digits. For "12:00:00.123456789Z" the point and its digits span
    // ten characters, so six are removed, leaving "12:00:00.123Z". A fraction of three digits or
    // fewer is left as it is.
    const qsizetype point = cut.indexOf('.');
    if (point >= 0) {
        qsizetype end = point + 1;
        while (end < cut.size() && cut[end] >= '0' && cut[end] <= '9')
            ++end;
        if (end - point > 4)
            cut.remove(point + 4, end - point - 4);
    }
    QDateTime time = QDateTime::fromString(QString::fromLatin1(cut), Qt::ISODateWithMs);
    // A time without a zone is not RFC 3339.
    if (!time.isValid() || time.timeSpec() == Qt::LocalTime)
        return {};
    return time.toUTC();
}

// The checks run in order: JSON syntax, a root object, id and type, a valid time, then the fields
// the type needs. The first check that fails gives the reason.
std::variant<EventSubMessage, EventSubParseError> parse_eventsub_message(QByteArrayView text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return EventSubParseError{"malformed JSON: " + error.errorString().toUtf8()};
    if (!document.isObject())
        return EventSubParseError{"not a JSON object"};
    const QJsonObject root = document.object();
    const QJsonObject metadata = root.value(QLatin1String("metadata")).toObject();
    const QJsonObject payload = root.value(QLatin1String("payload")).toObject();
    EventSubMessage message;
    message.id = text_of(metadata, "message_id");
    message.type_name = text_of(metadata, "message_type");
    if (message.id.isEmpty() || message.type_name.isEmpty())
        return EventSubParseError{"no message id or type"};
    message.sent = parse_rfc3339(text_of(metadata, "message_timestamp"));
    if (!message.sent.isValid())
        return EventSubParseError{"no valid message time"};
    for (const auto& [name, type] : types)
        if (message.type_name == name)
            message.type = type;
    message.subscription_type = text_of(metadata, "subscription_type");
    message.subscription_version = text_of(metadata, "subscription_version");
    // Keepalives and unknown types need nothing from the payload.
    switch (message.type) {
    case Type::welcome:
    case Type::reconnect:
        read_session(message, payload.value(QLatin1String("session")).toObject());
        if (message.session_id.isEmpty())
            return EventSubParseError{"a session message without a session id"};
        // A reconnect must carry a ws or wss URL; a welcome's URL, if it has one, is not checked.
        if (message.type == Type::reconnect &&
            (!message.reconnect_url.isValid() ||
             (message.reconnect_url.scheme() != QLatin1String("wss") &&
              message.reconnect_url.scheme() != QLatin1String("ws"))))
            return EventSubParseError{"a reconnect message without a valid reconnect URL"};
        break;
    case Type::notification:
    case Type::revocation:
        read_subscription(message, payload);
        if (message.subscription_type.isEmpty())
            return EventSubParseError{"no subscription type"};
        // An absent event gives an empty object, so a revocation without one still parses.
        message.event = payload.value(QLatin1String("event")).toObject();
        break;
    default:
        break;
    }
    return message;
}

} // namespace twitch
