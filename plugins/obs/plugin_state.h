// The OBS plugin's state: the shared client's factory with the stored URL and password.
// Main thread; lives from lplugin_get_info to lplugin_unload.
#pragma once

#include "socket_client_factory.h"

#include "sdk/plugin.h"

#include <optional>

namespace obs {

struct PluginState : luma::sdk::PluginState {
    SocketClientFactory clients;
    // The preferences' own use of the client while an address is set: the page shows
    // whether OBS can be reached before any node needs it. Released before the factory goes.
    std::optional<luma::sdk::ClientHandle<SocketClientFactory>> address_user;
};

} // namespace obs
