// The button sources: "io.ostrand.gamepad.onbuttonpress" fires when the chosen button of the
// chosen pad goes down, "io.ostrand.gamepad.onbuttonrelease" when it comes up. A firing is an
// event without keys into the node's children. Main thread.
#pragma once

#include "gamepad_node.h"

namespace gamepad {

class ButtonSourceNode : public GamepadNode {
public:
    ButtonSourceNode(luma_node* node, const luma::sdk::Kind& kind, bool on_press);
    void build(luma_ui* ui) override { build_target(ui); }

private:
    void pad_attribute_changed(size_t attribute) override;

    bool on_press_;
};

class OnButtonPressNode : public ButtonSourceNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.gamepad.onbuttonpress",
                                          "OnGamepadButtonPressNode.Name",
                                          luma::sdk::Category::sources};
    explicit OnButtonPressNode(luma_node* node) : ButtonSourceNode(node, kind, true) {}
};

class OnButtonReleaseNode : public ButtonSourceNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.gamepad.onbuttonrelease",
                                          "OnGamepadButtonReleaseNode.Name",
                                          luma::sdk::Category::sources};
    explicit OnButtonReleaseNode(luma_node* node) : ButtonSourceNode(node, kind, false) {}
};

} // namespace gamepad
