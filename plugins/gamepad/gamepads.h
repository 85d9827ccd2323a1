// gamepad::Gamepads: the plugin-wide owner of the pads (four physical, one virtual), of the
// read thread and of the virtual pad (Game). Main thread; owned by the plugin state.
//
// The read thread is made by its first user (a gamepad node, or enabling the virtual pad)
// and counted like a shared client: the last user going pauses it, the next first user
// resumes it; it stops when Gamepads goes (at unload).
//
// Signals: metadata_changed after any pad came, went or changed; virtual_gamepad_state_changed
// when the virtual pad's state (disabled, connecting, connected, failed) changed.
#pragma once

#include "game.h"
#include "gamepad.h"
#include "read_thread.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace gamepad {

class Gamepads : public QObject {
    Q_OBJECT
public:
    // choose_backends: called when the read thread is made.
    explicit Gamepads(std::function<Backends()> choose_backends, QObject* parent = nullptr);
    ~Gamepads() override;

    // 0–3 the physical pads by user index, 4 (virtual_pad) the virtual one; null otherwise.
    Gamepad* gamepad(size_t index) const;
    Game& game() const { return *game_; }

    // A user of the read thread comes or goes.
    void acquire();
    void release();
    // The update rate in polls per second; the running thread takes it at once.
    void set_rate(int rate);
    int rate() const { return rate_; }
    // The read thread; null before its first user.
    ReadThread* thread() const { return thread_.get(); }

signals:
    void metadata_changed();
    void virtual_gamepad_state_changed();

private:
    void start_thread();

    std::function<Backends()> choose_backends_;
    int rate_ = 240;
    qint64 users_ = 0;
    std::array<std::unique_ptr<Gamepad>, luma::platform::pad_user_count> pads_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<ReadThread> thread_; // first to go: its signals name the pads
};

// A node's use of the read thread, for the node's lifetime.
class GamepadsUse {
public:
    explicit GamepadsUse(Gamepads& gamepads) : gamepads_(gamepads) { gamepads_.acquire(); }
    ~GamepadsUse() { gamepads_.release(); }
    GamepadsUse(const GamepadsUse&) = delete;
    GamepadsUse& operator=(const GamepadsUse&) = delete;

    Gamepads& operator*() const { return gamepads_; }
    Gamepads* operator->() const { return &gamepads_; }

private:
    Gamepads& gamepads_;
};

} // namespace gamepad
