// The Twitch plugin's state: the account link, the linked user's details, the shared chat
// and EventSub clients' factories. Main thread; lives from lplugin_get_info to lplugin_unload.
#pragma once

#include "auth.h"
#include "channel_rewards.h"
#include "cheermotes.h"
#include "eventsub_client_factory.h"
#include "twitch_client_factory.h"
#include "twitch_service.h"
#include "twitch_user.h"

#include "sdk/plugin.h"

namespace twitch {

// The Twitch hosts and client id with whatever the hidden preferences change.
TwitchService twitch_service();

struct PluginState : luma::sdk::PluginState {
    PluginState();

    QByteArray user_agent;
    luma::plugins::Auth auth;
    User user;
    Cheermotes cheermotes;
    TwitchClientFactory clients;
    ChannelRewards rewards;
    EventSubClientFactory eventsub;
    // Tokens stored under an older list of permissions were left: the page asks to link again.
    bool needs_new_scopes = false;
};

inline PluginState& plugin()
{
    return luma::sdk::state<PluginState>();
}

} // namespace twitch
