/*
 * Fires the node when its chosen button changes to the state it waits for: down for press nodes,
 * up for release nodes.
 */
#include "button_source_node.h"

namespace gamepad {

namespace {

constexpr TargetChoice button_target{AttributeKind::button, "OnGamepadButtonNode.Gamepad",
                                   "OnGamepadButtonNode.Button", 0};

} // namespace

ButtonSourceNode::ButtonSourceNode(luma_node* node, const luma::sdk::Kind& kind, bool on_press)
    : GamepadNode(node, kind, button_target), on_press_(on_press)
{
}

void ButtonSourceNode::pad_attribute_changed(size_t changed)
{
    // With no button chosen, attribute() is nullopt, which equals no index, so nothing fires.
    if (attribute() != changed)
        return;
    if (gamepad()->value(changed).pressed() == on_press_)
        fire({});
}

} // namespace gamepad
