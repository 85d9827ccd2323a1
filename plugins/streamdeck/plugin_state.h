// The Stream Deck plugin's state: the shared server's factory. Main thread; lives from
// lplugin_get_info to lplugin_unload.
#pragma once

#include "control_server_factory.h"

#include "sdk/plugin.h"

namespace streamdeck {

struct PluginState : luma::sdk::PluginState {
    ControlServerFactory servers;
};

} // namespace streamdeck
