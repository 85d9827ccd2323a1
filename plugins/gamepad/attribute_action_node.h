// The seven action kinds: on every event they put an effect on the chosen attribute of the
// chosen pad for "!seconds" (then pass the event on). Fixed kinds hold the attribute at a
// value (button pressed, trigger or motor at "!strength", stick at "!x", "!y"); random kinds
// move it in a smooth random pattern ("!frequency", "!amplitude"). "Test" on the page does
// the action once; "Stop test" takes the effect off. Main thread.
#pragma once

#include "gamepad_node.h"

#include <QTimer>

namespace gamepad {

struct ActionSetup {
    luma::sdk::Kind kind;
    TargetChoice target;
    bool random;
    const char* strength_label; // fixed triggers and motors; null for the others
};

class AttributeActionNode : public GamepadNode {
public:
    AttributeActionNode(luma_node* node, const ActionSetup& setup);

    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;

private:
    void build_parameters(luma_ui* ui);
    void build_test(luma_ui* ui);
    // Puts this node's effect on its attribute, until seconds from now.
    void perform();
    Effect effect() const;

    const ActionSetup& setup_;
    double strength_ = 1.0;
    double x_ = 0;
    double y_ = 0;
    int frequency_ = 100;
    double amplitude_ = 1.0;
    double seconds_ = 0.5;
    QTimer test_;
};

template <const ActionSetup& setup>
class ActionKind : public AttributeActionNode {
public:
    static constexpr const luma::sdk::Kind& kind = setup.kind;
    explicit ActionKind(luma_node* node) : AttributeActionNode(node, setup) {}
};

namespace action {
using luma::sdk::Category;
constexpr const char* pad_label = "SetGamepadAttributeNode.Gamepad";

inline constexpr ActionSetup press_button{
    {"io.ostrand.gamepad.pressgamepadbutton", "PressGamepadButtonNode.Name", Category::actions},
    {AttributeKind::button, pad_label, "PressGamepadButtonNode.Button", int(virtual_pad)},
    false, nullptr};
inline constexpr ActionSetup press_trigger{
    {"io.ostrand.gamepad.pressgamepadtrigger", "PressGamepadTriggerNode.Name", Category::actions},
    {AttributeKind::trigger, pad_label, "PressGamepadTriggerNode.Trigger", int(virtual_pad)},
    false, "PressGamepadTriggerNode.Strength"};
inline constexpr ActionSetup move_stick{
    {"io.ostrand.gamepad.movegamepadstick", "MoveGamepadStickNode.Name", Category::actions},
    {AttributeKind::stick, pad_label, "MoveGamepadStickNode.Stick", int(virtual_pad)},
    false, nullptr};
inline constexpr ActionSetup rumble{
    {"io.ostrand.gamepad.rumblegamepad", "RumbleGamepadNode.Name", Category::actions},
    {AttributeKind::motor, pad_label, "RumbleGamepadNode.Motor", 0},
    false, "RumbleGamepadNode.Strength"};
inline constexpr ActionSetup random_press_button{
    {"io.ostrand.gamepad.randompressgamepadbutton", "RandomPressGamepadButtonNode.Name",
     Category::actions},
    {AttributeKind::button, pad_label, "PressGamepadButtonNode.Button", int(virtual_pad)},
    true, nullptr};
inline constexpr ActionSetup random_press_trigger{
    {"io.ostrand.gamepad.randompressgamepadtrigger", "RandomPressGamepadTriggerNode.Name",
     Category::actions},
    {AttributeKind::trigger, pad_label, "PressGamepadTriggerNode.Trigger", int(virtual_pad)},
    true, nullptr};
inline constexpr ActionSetup wiggle_stick{
    {"io.ostrand.gamepad.wigglegamepadstick", "WiggleGamepadStickNode.Name", Category::actions},
    {AttributeKind::stick, pad_label, "MoveGamepadStickNode.Stick", int(virtual_pad)},
    true, nullptr};
} // namespace action

using PressButtonNode = ActionKind<action::press_button>;
using PressTriggerNode = ActionKind<action::press_trigger>;
using MoveStickNode = ActionKind<action::move_stick>;
using RumbleNode = ActionKind<action::rumble>;
using RandomPressButtonNode = ActionKind<action::random_press_button>;
using RandomPressTriggerNode = ActionKind<action::random_press_trigger>;
using WiggleStickNode = ActionKind<action::wiggle_stick>;

} // namespace gamepad
