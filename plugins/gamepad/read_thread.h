// ReadThread: the thread that reads the four pads at the update rate, owns the virtual pad
// and feeds it, and reports every change as a signal. It is the only thread that touches the
// pad back ends (SDL runs nowhere else).
//
// Threads: the public functions are called from the main thread; they hand their requests
// over through atomics or a mutex and wake the thread. Signals are emitted on the thread and
// reach main-thread receivers queued:
// - gamepad_metadata_changed(gamepad, metadata): a pad came, went, or (virtual) appeared;
//   with gamepad_is_connected_changed and gamepad_any_metadata_changed after it;
// - gamepad_attribute_changed(gamepad, attribute, value): one value changed in a poll;
//   gamepad_changed(gamepad) once after a poll that changed any;
// - virtual_gamepad_attach_success(user) / virtual_gamepad_attach_error(error 1, 2 or 3):
//   the outcome of enabling the virtual pad.
// Pads are numbered 0–3 (user indices) and 4 (the virtual pad, whose values are its report
// and the rumble games ask of it).
//
// Why a run state and a wake event: the main thread pauses and resumes the loop (counted
// users, compare-and-swap) and changes its rate without waiting for the next tick.
// Why motors are set again while they run: back ends stop them motor_hold_ms after the last
// setting (SDL does), and a change of speed is the only other reason to set them.
#pragma once

#include "attributes.h"
#include "effects.h"

#include "platform/pad.h"
#include "platform/virtual_pad.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gamepad {

inline constexpr size_t virtual_pad = 4;
inline constexpr size_t pad_count = 5;

struct GamepadMetadata {
    bool connected = false;
    uint8_t subtype = luma::platform::pad_subtype::gamepad;
    std::vector<size_t> attributes;
};

// Results of setting up the virtual pad.
namespace attach {
constexpr int success = 0;
constexpr int failed = 1;
constexpr int no_driver = 2;
constexpr int no_free_slot = 3;
} // namespace attach

// The poll period for a rate in polls per second: max(1000 / rate, 1) ms.
int period_ms(int rate);

// The back ends, made on the read thread when it starts, and the clock effects' end times
// are on (called on the read thread).
struct Backends {
    std::function<std::unique_ptr<luma::platform::Pads>()> pads;
    std::function<std::unique_ptr<luma::platform::VirtualPadBus>()> bus;
    std::function<int64_t()> clock = luma::platform::steady_ns;
};

class ReadThread : public QObject {
    Q_OBJECT
public:
    ReadThread(Backends backends, int rate);
    // Stops the thread and waits for it.
    ~ReadThread() override;

    // Starts the thread (once); connect to the signals first.
    void start();

    void set_rate(int rate);
    // Running → paused and back; false when the thread was not in the state left.
    bool pause();
    bool resume();
    void set_virtual_enabled(bool enabled);
    // The user index whose state is the virtual pad's base; -1 for none.
    void set_feed(int user);
    // An action's effect on a pad's attribute (replacing any earlier one); nullopt removes it.
    void set_effect(size_t pad, size_t attribute, std::optional<Effect> effect);

signals:
    void gamepad_changed(size_t gamepad);
    void gamepad_metadata_changed(size_t gamepad, gamepad::GamepadMetadata metadata);
    void gamepad_any_metadata_changed();
    void gamepad_is_connected_changed(size_t gamepad);
    void gamepad_attribute_changed(size_t gamepad, size_t attribute, gamepad::AttributeValue value);
    void virtual_gamepad_attach_error(int error);
    void virtual_gamepad_attach_success(int user);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace gamepad

Q_DECLARE_METATYPE(gamepad::GamepadMetadata)
