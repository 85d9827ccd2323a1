// SimulatedKeyboard: a key-state table for tests. A test holds keys down as a user would;
// sent inputs change the same table and are recorded with the time they came. Any thread.
#pragma once

#include "keyboard.h"

#include <QElapsedTimer>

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

    SimulatedKeyboard();

    const char* name() const override { return "simulated"; }
    std::unique_ptr<Keyboard> open() override;

    void set_down(uint32_t key, bool down);
    bool is_down(uint32_t key) const;
    void send(std::span<const KeyInput> inputs);
    std::vector<Sent> sent() const;

private:
    mutable std::mutex mutex_;
    std::set<uint32_t> down_;
    std::vector<Sent> sent_;
    QElapsedTimer clock_;
};

} // namespace luma::platform
