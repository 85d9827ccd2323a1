// The OBS plugin's state: the shared client's factory with the stored URL and password.
// Main thread; lives from lplugin_get_info to lplugin_unload.
#pragma once

#include "socket_client_factory.h"

#include "sdk/plugin.h"

namespace obs {

struct PluginState : luma::sdk::PluginState {
    SocketClientFactory clients;
};

} // namespace obs
