// SimulatedKeyboard: a keyboard for tests over a real layout. A test presses and releases
// keys as a user would; sent inputs change the same keys and are recorded with the time they
// came. Every connection sees every change in order, as on a real keyboard. Any thread.
#pragma once

#include "keyboard.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

namespace luma::platform {

class SimulatedKeyboard : public KeyboardBackend {
public:
    struct Sent {
        KeyInput input;
        qint64 ms; // since the keyboard was made
    };

    // layout: the layout keys are read through; "us" when not given.
    explicit SimulatedKeyboard(KeyboardLayout layout = {});

    const char* name() const override { return "simulated"; }
    std::unique_ptr<Keyboard> open() override;

    // Puts the key that types keysym (without modifiers where one does) down or up.
    void set_down(uint32_t keysym, bool down);
    void set_code_down(uint32_t code, bool down);
    void set_layout(KeyboardLayout layout);
    KeyboardLayout layout() const;
    std::vector<uint32_t> held() const;
    void send(std::span<const KeyInput> inputs);
    std::vector<Sent> sent() const;
    // The changes from position on, waiting up to ms for one; position moves past them.
    std::vector<KeyInput> changes(size_t& position, int32_t ms);

private:
    void change(uint32_t code, bool down);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    KeyboardLayout layout_;
    std::set<uint32_t> down_;
    std::vector<KeyInput> log_;
    std::vector<Sent> sent_;
    QElapsedTimer clock_;
};

} // namespace luma::platform
