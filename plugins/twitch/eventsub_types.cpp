/*
 * Maps an EventSub type name to a fixed row holding its name, version and moderator flag. It also
 * builds the compact JSON request body that subscribes one such type on a WebSocket session. A
 * caller first gets a row from subscription_type, then passes that row with the broadcaster and
 * session ids to subscription_body.
 */
#include "eventsub_types.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace twitch {

namespace {

// The lookup below scans these rows in order and stops at the first name that matches exactly.
constexpr std::array<SubscriptionType, 14> types{{
    {"channel.channel_points_custom_reward_redemption.add", "1", false},
    {"channel.follow", "2", true},
    {"channel.hype_train.begin", "2", false},
    {"channel.hype_train.progress", "2", false},
    {"channel.hype_train.end", "2", false},
    {"channel.poll.begin", "1", false},
    {"channel.poll.end", "1", false},
    {"channel.prediction.begin", "1", false},
    {"channel.prediction.lock", "1", false},
    {"channel.prediction.end", "1", false},
    {"stream.online", "1", false},
    {"stream.offline", "1", false},
    {"channel.ad_break.begin", "1", false},
    {"channel.shoutout.receive", "1", true},
}};

} // namespace

const SubscriptionType* subscription_type(QByteArrayView type)
{
    for (const SubscriptionType& row : types)
        if (type == row.type)
            return &row;
    return nullptr;
}

QByteArray subscription_body(const SubscriptionType& type, const QByteArray& broadcaster_id,
                             const QByteArray& session_id)
{
    QJsonObject condition{{"broadcaster_user_id", QString::fromUtf8(broadcaster_id)}};
    // When moderator is set, the same broadcaster id fills both fields. For channel.follow with id
    // "42", the condition is {"broadcaster_user_id":"42","moderator_user_id":"42"}.
    if (type.moderator)
        condition.insert("moderator_user_id", QString::fromUtf8(broadcaster_id));
    const QJsonObject body{
        {"type", QLatin1String(type.type)},
        {"version", QLatin1String(type.version)},
        {"condition", condition},
        {"transport", QJsonObject{{"method", "websocket"}, {"session_id", QString::fromUtf8(session_id)}}},
    };
    // Compact output has no whitespace or line breaks, so the body is a single line.
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace twitch
