// The part every gamepad node kind shares: the chosen pad ("!gamepad": 0–3 the physical pads
// by user index, 4 the virtual pad) and attribute ("!attribute": stored as its name, held as
// its interned integer), the two selects that choose them, the node's name, and a use of the
// read thread for the node's lifetime. Main thread.
#pragma once

#include "attributes.h"
#include "gamepads.h"

#include "sdk/node_kind.h"

#include <QObject>

#include <optional>

namespace gamepad {

struct TargetChoice {
    AttributeKind attribute_kind;
    const char* gamepad_label;   // the pad select's label key
    const char* attribute_label; // the attribute select's label key
    int default_gamepad;
};

class GamepadNode : public luma::sdk::Node {
public:
    GamepadNode(luma_node* node, const luma::sdk::Kind& kind, const TargetChoice& target);

    // "<kind name>.%1.%2" with the attribute's label and the pad's name when both are chosen
    // and the pad has the attribute; otherwise the kind's name.
    void name(char* buffer) override;
    // The stored attribute name becomes its interned integer for the page; saving writes the
    // chosen attribute's name.
    void load(luma_store* store) override;
    void save(luma_store* store) override;

protected:
    // Declares the two selects and follows the chosen pad.
    void build_target(luma_ui* ui);
    Gamepad* gamepad() const;
    // The chosen attribute, when it is one of this node's kind.
    std::optional<size_t> attribute() const;
    // One of the chosen pad's attributes changed.
    virtual void pad_attribute_changed(size_t attribute) { (void)attribute; }

private:
    void choose_gamepad(int pad);

    const TargetChoice& target_;
    GamepadsUse gamepads_;
    int pad_ = -1;
    int attribute_id_ = -1;
    QObject receiver_; // ends the connections to the chosen pad
};

} // namespace gamepad
