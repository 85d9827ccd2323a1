// The Twitch plugin's state: the shared chat client's factory. Main thread; lives from
// lplugin_get_info to lplugin_unload.
#pragma once

#include "twitch_client_factory.h"

#include "sdk/plugin.h"

namespace twitch {

struct PluginState : luma::sdk::PluginState {
    PluginState();

    TwitchClientFactory clients;
};

} // namespace twitch
