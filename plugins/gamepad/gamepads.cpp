/*
 * Owns the four physical pads, the virtual pad (Game) and the read thread, and routes the thread's
 * per-pad signals to pad objects by index. acquire and release count users, so the thread is made
 * on the first acquire, paused when the count falls back to zero and resumed by the next first
 * user. The rate is kept here, so a thread made later starts at it.
 */
#include "gamepads.h"

namespace gamepad {

Gamepads::Gamepads(std::function<Backends()> choose_backends, QObject* parent)
    : QObject(parent), choose_backends_(std::move(choose_backends))
{
    for (size_t user = 0; user < pads_.size(); ++user)
        pads_[user] = std::make_unique<Gamepad>(*this, user);
    game_ = std::make_unique<Game>(*this);
    connect(&game_->impl(), &Game::Impl::virtual_gamepad_state_changed, this,
            &Gamepads::virtual_gamepad_state_changed);
}

Gamepads::~Gamepads()
{
    // Reset first so the thread stops and joins while pads_ and game_ still exist.
    thread_.reset();
}

Gamepad* Gamepads::gamepad(size_t index) const
{
    if (index < pads_.size())
        return pads_[index].get();
    return index == virtual_pad ? &game_->pad() : nullptr;
}

void Gamepads::acquire()
{
    // Post-increment: only the call that moves the count from 0 to 1 goes on.
    if (users_++ > 0)
        return;
    if (thread_)
        thread_->resume();
    else
        start_thread();
}

void Gamepads::release()
{
    if (--users_ == 0 && thread_)
        thread_->pause();
}

void Gamepads::set_rate(int rate)
{
    rate_ = rate;
    if (thread_)
        thread_->set_rate(rate);
}

void Gamepads::start_thread()
{
    thread_ = std::make_unique<ReadThread>(choose_backends_(), rate_);
    ReadThread* thread = thread_.get();
    connect(thread, &ReadThread::gamepad_metadata_changed, this,
            [this](size_t pad, const GamepadMetadata& metadata) {
                // gamepad() gives null for an index of 5 or more, so such signals are dropped.
                if (Gamepad* found = gamepad(pad))
                    found->update_metadata(metadata);
            });
    connect(thread, &ReadThread::gamepad_attribute_changed, this,
            [this](size_t pad, size_t attribute, const AttributeValue& value) {
                if (Gamepad* found = gamepad(pad))
                    found->update_attribute(attribute, value);
            });
    connect(thread, &ReadThread::gamepad_any_metadata_changed, this, &Gamepads::metadata_changed);
    // The Game attaches before start, so its connections exist before the first signal.
    game_->attach(*thread);
    thread->start();
}

} // namespace gamepad
