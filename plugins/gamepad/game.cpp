/*
 * Tracks the virtual pad's set-up on the main thread. Enabling takes a use of Gamepads and asks
 * the read thread for the virtual pad. The thread's attach results then move the state from
 * connecting to connected or failed through set_state, the only place that emits the state signal.
 */
#include "game.h"

#include "gamepads.h"
#include "texts.h"

#include "sdk/plugin.h"

namespace gamepad {

Game::Game(Gamepads& gamepads) : impl_(std::make_unique<Impl>(gamepads))
{
    // Re-emits the pad's metadata changes as Impl's own signal.
    QObject::connect(&impl_->pad, &Gamepad::metadata_changed, impl_.get(),
                     &Impl::metadata_changed);
}

Game::~Game() = default;

Game::State Game::state() const { return impl_->state; }
int Game::error() const { return impl_->error; }
int Game::user() const { return impl_->state == State::connected ? impl_->user : -1; }
Gamepad& Game::pad() const { return impl_->pad; }

void Game::set_enabled(bool enabled)
{
    Impl& d = *impl_;
    // Failed counts as enabled, so enabling again after a failure changes nothing.
    if (enabled == (d.state != State::disabled))
        return;
    if (enabled) {
        d.gamepads.acquire();
        d.set_state(State::connecting);
        // A feed stored by set_feed while no thread existed is passed on here.
        d.gamepads.thread()->set_feed(d.feed);
        d.gamepads.thread()->set_virtual_enabled(true);
    } else {
        d.gamepads.thread()->set_virtual_enabled(false);
        d.set_state(State::disabled);
        d.gamepads.release();
    }
}

void Game::set_feed(int user)
{
    Impl& d = *impl_;
    d.feed = user;
    if (ReadThread* thread = d.gamepads.thread())
        thread->set_feed(user);
}

void Game::attach(ReadThread& thread)
{
    Impl* d = impl_.get();
    QObject::connect(&thread, &ReadThread::virtual_gamepad_attach_success, d, [d](int user) {
        // Results that arrive after the pad was disabled or has already settled are dropped.
        if (d->state != State::connecting)
            return;
        d->user = user;
        d->set_state(State::connected);
    });
    QObject::connect(&thread, &ReadThread::virtual_gamepad_attach_error, d, [d](int error) {
        if (d->state == State::connecting)
            d->set_state(State::failed, error);
    });
}

void Game::Impl::set_state(State next, int failure)
{
    // Setting the same state and error again emits nothing; any state other than connected clears
    // user.
    if (next == state && failure == error)
        return;
    state = next;
    error = failure;
    if (state != State::connected)
        user = -1;
    emit virtual_gamepad_state_changed();
}

QByteArray Game::GamepadImpl::name() const
{
    luma_tr* text = luma::sdk::tr_arg("VirtualGamepad.%1");
    luma_tr_str(text, luma::sdk::tr("VirtualGamepad.Xbox360"));
    return finish(text);
}

} // namespace gamepad
