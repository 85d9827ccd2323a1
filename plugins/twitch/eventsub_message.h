// One message of the EventSub WebSocket server, read from the text of one WebSocket message.
// Pure; any thread. Bytes from the network are untrusted: text that is not a JSON object with
// a "metadata" object naming a message id, type and time yields an error saying why, and no
// message.
//
// Why the metadata is read from the message: over WebSocket Twitch puts what webhooks carry
// in HTTP headers (id, type, time, subscription type and version) into a "metadata" object of
// each message.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QUrl>

#include <variant>

namespace twitch {

struct EventSubMessage {
    enum class Type { welcome, keepalive, notification, reconnect, revocation, unknown };

    Type type = Type::unknown;
    QByteArray type_name; // "session_welcome" …, as sent
    QByteArray id;
    QDateTime sent; // UTC, to the millisecond
    // Notifications and revocations: the subscription they concern.
    QByteArray subscription_type;
    QByteArray subscription_version;
    QByteArray subscription_id;
    QByteArray subscription_status; // why a revocation came ("authorization_revoked" …)
    QJsonObject event;              // a notification's event
    // Welcome and reconnect: the session.
    QByteArray session_id;
    int keepalive_seconds = 0; // 0: none given
    QUrl reconnect_url;
};

struct EventSubParseError {
    QByteArray reason;
};

std::variant<EventSubMessage, EventSubParseError> parse_eventsub_message(QByteArrayView text);

// An RFC 3339 time as Twitch writes it, to the millisecond (Twitch sends nanoseconds); an
// invalid QDateTime when text is not one.
QDateTime parse_rfc3339(QByteArrayView text);

} // namespace twitch
