// The gamepad plugin's state: the pads, the attribute-name table and the update rate. Main
// thread; lives from lplugin_get_info to lplugin_unload.
//
// The hidden preference "simulatedpads" (no page shows it) makes the read thread use the
// simulated pads and bus of `simulation` instead of SDL and uinput; tests set it and reach
// the simulation through gamepad_pad_simulation().
#pragma once

#include "attribute_names.h"
#include "gamepads.h"

#include "platform/pad_simulated.h"
#include "sdk/plugin.h"

namespace gamepad {

struct PluginState : luma::sdk::PluginState {
    PluginState();
    ~PluginState() override;

    luma::platform::PadSimulation simulation; // before gamepads: its thread reads it
    AttributeNames attribute_names;
    Gamepads gamepads;
};

PluginState& plugin();

} // namespace gamepad
