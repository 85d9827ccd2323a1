// The EventSub subscription types the source kinds use, with the version Twitch documents
// as current and the condition each needs, and the body that creates one on a WebSocket
// session. Pure.
#pragma once

#include <QByteArray>

namespace twitch {

struct SubscriptionType {
    const char* type;
    const char* version;
    // The condition names the broadcaster as moderator too (follows, shoutouts).
    bool moderator;
};

// The row of type; null for a type the plugin does not use.
const SubscriptionType* subscription_type(QByteArrayView type);

// The JSON body of POST /helix/eventsub/subscriptions for type (one of the table) on the
// given session, for the broadcaster's own channel.
QByteArray subscription_body(const SubscriptionType& type, const QByteArray& broadcaster_id,
                             const QByteArray& session_id);

} // namespace twitch
