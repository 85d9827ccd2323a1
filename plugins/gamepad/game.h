// gamepad::Game: the virtual Xbox 360 pad: its state as the preferences page shows it
// (disabled, connecting, connected, failed with an error), the physical pad fed into it, and
// the pad object nodes drive (GamepadImpl, pad number 4). Main thread; owned by Gamepads.
//
// Enabling makes Game a user of the read thread, which sets the pad up; disabling removes
// it. Signals (on impl()): virtual_gamepad_state_changed when the state changed;
// metadata_changed when its pad's name or attributes did.
#pragma once

#include "gamepad.h"

#include <QObject>

#include <memory>

namespace gamepad {

class Gamepads;
class ReadThread;

class Game {
public:
    enum class State { disabled, connecting, connected, failed };

    class Impl;
    class GamepadImpl;

    explicit Game(Gamepads& gamepads);
    ~Game();

    State state() const;
    // The set-up's result when failed (attach::failed, no_driver, no_free_slot).
    int error() const;
    // The user index the virtual pad took; -1 unless connected.
    int user() const;
    void set_enabled(bool enabled);
    // The physical pad fed into the virtual one; -1 for none. The virtual pad's own user
    // index is never fed.
    void set_feed(int user);
    Gamepad& pad() const;
    Impl& impl() const { return *impl_; }

    // Follows the read thread's set-up results (from Gamepads, once the thread exists).
    void attach(ReadThread& thread);

private:
    std::unique_ptr<Impl> impl_;
};

class Game::GamepadImpl : public Gamepad {
    Q_OBJECT
public:
    using Gamepad::Gamepad;
    // "Virtual Xbox 360 controller", connected or not.
    QByteArray name() const override;
};

class Game::Impl : public QObject {
    Q_OBJECT
public:
    explicit Impl(Gamepads& gamepads) : gamepads(gamepads), pad(gamepads, virtual_pad) {}

    void set_state(State next, int error = 0);

    Gamepads& gamepads;
    GamepadImpl pad;
    State state = State::disabled;
    int error = 0;
    int user = -1;
    int feed = -1;

signals:
    void metadata_changed();
    void virtual_gamepad_state_changed();
};

} // namespace gamepad
