// Where the Twitch account link and the Helix API are reached, and the client id the plugin
// presents. The one place these values live; preference keys that no page shows may replace
// them (whole base URLs with their scheme), so tests and staging can point the plugin at
// other servers.
#pragma once

#include <QByteArray>
#include <QString>

namespace twitch {

struct TwitchService {
    QString identity = QStringLiteral("https://id.twitch.tv");
    QString api = QStringLiteral("https://api.twitch.tv");
    QString eventsub = QStringLiteral("wss://eventsub.wss.twitch.tv/ws");
    // The token exchange server: turns Twitch's code into tokens and refreshes them. It has
    // no public address yet.
    QString token_server = QStringLiteral("https://api.lumawell.invalid");
    QByteArray client_id = "q7k2m9x4c1v8b3n6z0w5e2r7t4y9u1";
};

// What the plugin asks the account for, in this order. Stored with the tokens: tokens saved
// under another list are not used, so a new permission leads to linking again.
inline constexpr const char* scope_list =
    "chat:read chat:edit channel:manage:broadcast clips:edit user:manage:whispers "
    "moderator:manage:announcements moderator:manage:chat_settings "
    "moderator:manage:chat_messages moderator:manage:banned_users channel:manage:moderators "
    "channel:manage:vips channel:edit:commercial channel:manage:raids channel:read:redemptions "
    "moderator:read:followers channel:read:hype_train channel:read:polls channel:read:predictions "
    "channel:read:ads moderator:read:shoutouts";

} // namespace twitch
