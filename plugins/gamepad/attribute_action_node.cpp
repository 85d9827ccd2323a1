/*
 * Implements the shared action node: build lays out the target, the parameters and the test
 * button, and each event or test press calls perform, which makes an Effect from the values the
 * last page build read and hands it to the chosen pad's set_effect. The test timer is single shot
 * and runs for the chosen duration; its timeout only refreshes the page, so the button goes back
 * from "Stop test" to "Test".
 */
#include "attribute_action_node.h"

#include "platform/pad.h"
#include "sdk/plugin.h"

#include <QRandomGenerator>

namespace gamepad {

using luma::sdk::tr;

namespace {

} // namespace

AttributeActionNode::AttributeActionNode(luma_node* node, const ActionSetup& setup)
    : GamepadNode(node, setup.kind, setup.target), setup_(setup)
{
    test_.setSingleShot(true);
    QObject::connect(&test_, &QTimer::timeout, &test_, [this] { refresh_page(); });
}

void AttributeActionNode::build(luma_ui* ui)
{
    build_target(ui);
    build_parameters(ui);
    build_test(ui);
}

void AttributeActionNode::build_parameters(luma_ui* ui)
{
    const AttributeKind kind = setup_.target.attribute_kind;
    // Random kinds get frequency and amplitude, fixed triggers and motors strength, fixed sticks x
    // and y; a fixed button has only the duration.
    if (setup_.random) {
        frequency_ = lui_slider(ui, "!frequency", tr("SetGamepadAttributeNode.Frequency"), 100,
                                0, 200, 10);
        // Sliders give percents divided by 100, so a random button defaults to amplitude 0.5 and
        // other random kinds to 1.0.
        const int fallback = kind == AttributeKind::button ? 50 : 100;
        amplitude_ = lui_slider(ui, "!amplitude", tr("SetGamepadAttributeNode.Amplitude"),
                                fallback, 0, 100, 5) / 100.0;
    } else if (setup_.strength_label) {
        strength_ = lui_slider(ui, "!strength", tr(setup_.strength_label), 100, 0, 100, 5) / 100.0;
    } else if (kind == AttributeKind::stick) {
        x_ = lui_slider(ui, "!x", tr("MoveGamepadStickNode.X"), 0, -100, 100, 10) / 100.0;
        y_ = lui_slider(ui, "!y", tr("MoveGamepadStickNode.Y"), 0, -100, 100, 10) / 100.0;
    }
    seconds_ = lui_float(ui, "!seconds", tr("SetGamepadAttributeNode.Duration"),
                         setup_.random ? 5.0 : 0.5, 0.001, 1e9);
}

void AttributeActionNode::build_test(luma_ui* ui)
{
    if (test_.isActive()) {
        if (lui_button(ui, nullptr, tr("SetGamepadAttributeNode.StopTest"))) {
            test_.stop();
            // Stopping clears the effect with nullopt, and only when an attribute and a pad are
            // still chosen.
            if (const auto chosen = attribute(); chosen && gamepad())
                gamepad()->set_effect(*chosen, std::nullopt);
            refresh_page();
        }
        return;
    }
    if (lui_button(ui, nullptr, tr("SetGamepadAttributeNode.Test"))) {
        // The timer runs for the duration: seconds 0.5 gives 500 ms.
        test_.start(std::chrono::milliseconds(qint64(seconds_ * 1000)));
        perform();
        refresh_page();
    }
}

void AttributeActionNode::on_event(luma_event* event)
{
    perform();
    to_parent(event);
}

void AttributeActionNode::perform()
{
    const std::optional<size_t> chosen = attribute();
    if (!chosen || !gamepad())
        return;
    gamepad()->set_effect(*chosen, effect());
}

Effect AttributeActionNode::effect() const
{
    Effect made;
    // The end is a steady-clock time in nanoseconds: 0.5 seconds adds 500000000.
    made.end_ns = luma::platform::steady_ns() + int64_t(seconds_ * 1e9);
    const AttributeKind kind = setup_.target.attribute_kind;
    if (setup_.random) {
        made.mode = Effect::Mode::random;
        // The button flag is passed through, so random buttons and other kinds can map the same
        // slider value to different rates.
        made.frequency_hz = random_frequency_hz(frequency_, kind == AttributeKind::button);
        made.amplitude = amplitude_;
        made.offset = QRandomGenerator::global()->bounded(1'000'000.0);
        return made;
    }
    switch (kind) {
    // A fixed button always holds 1; triggers and motors hold strength, sticks x and y.
    case AttributeKind::button: made.value.value = 1; break;
    case AttributeKind::stick: made.value.x = x_; made.value.y = y_; break;
    case AttributeKind::trigger:
    case AttributeKind::motor: made.value.value = strength_; break;
    }
    return made;
}

} // namespace gamepad
