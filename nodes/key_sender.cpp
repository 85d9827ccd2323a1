/*
 * Plays queued key combinations on one worker thread, in queue order. queue() appends a job and
 * wakes the thread. run() then skips the job if its combination is already held or the layout
 * cannot type its key; otherwise it presses, calls on_pressed, holds for hold_ms, releases, calls
 * on_released and pauses for the gap. Callbacks are looked up by job id and called with mutex_
 * released and calling_ held, so forget() waits for a callback that is running. Both call() and
 * forget() take calling_ before mutex_, and run() always releases mutex_ before calling call().
 */
#include "key_sender.h"

#include "platform/keyboard.h"

#include <QtGlobal>

#include <algorithm>

namespace luma::nodes {

KeySender::KeySender(std::shared_ptr<platform::KeyboardBackend> keyboard)
    : keyboard_(std::move(keyboard))
{
}

KeySender::~KeySender()
{
    thread_.stop(mutex_, wake_);
}

uint64_t KeySender::queue(Combination combination, uint32_t hold_ms, Callbacks callbacks)
{
    std::lock_guard lock(mutex_);
    const uint64_t id = next_id_++;
    jobs_.push_back({id, combination, hold_ms});
    // A job with no callback gets no map entry, so every call() for it returns at once.
    if (callbacks.on_pressed || callbacks.on_released || callbacks.on_skipped)
        callbacks_.emplace(id, callbacks);
    thread_.start([this] { run(); });
    wake_.notify_all();
    return id;
}

void KeySender::forget(uint64_t job)
{
    // Taken before mutex_, as in call(): while a callback runs on the sender thread, forget()
    // blocks here, so once it returns no callback of this job can run.
    std::lock_guard calling(calling_);
    std::lock_guard lock(mutex_);
    callbacks_.erase(job);
}

// The callbacks are copied out and the callback is called after mutex_ is released, so a callback
// can queue() more jobs without blocking the sender thread on itself.
void KeySender::call(uint64_t job, Callback Callbacks::*which, Last last)
{
    std::lock_guard calling(calling_);
    Callbacks callbacks;
    {
        std::lock_guard lock(mutex_);
        const auto found = callbacks_.find(job);
        if (found == callbacks_.end())
            return;
        callbacks = found->second;
        // on_released and on_skipped pass Last::yes, so after a job's last call its entry is gone
        // and forget() has nothing left to erase.
        if (last == Last::yes)
            callbacks_.erase(found);
    }
    if (callbacks.*which)
        (callbacks.*which)(callbacks.context, job);
}

std::optional<std::vector<uint32_t>> KeySender::press(platform::Keyboard& keyboard, const Combination& combination)
{
    const platform::KeyboardLayout layout = keyboard.layout();
    uint32_t modifiers = combination.modifiers;
    uint32_t key = 0;
    if (combination.key != 0) {
        // Only the first stroke is used: its code becomes the key, and its modifier bits are ORed
        // in. A keysym typed on the Shift level therefore adds Shift's bit.
        const std::vector<platform::KeyStroke> strokes = layout.strokes(combination.key);
        if (strokes.empty()) {
            qWarning("Keyboard: the layout in use cannot type \"%s\"; the keys are not sent",
                     qPrintable(platform::keysym_name(combination.key)));
            return std::nullopt;
        }
        // A character on a shifted level gets its Shift or AltGr.
        key = strokes.front().code;
        modifiers |= strokes.front().modifiers;
    }
    // Read once: keys already down are left out of keys, so release() later lets go only the keys
    // this job put down.
    const std::vector<uint32_t> held = keyboard.held();
    std::vector<uint32_t> keys;
    const auto add = [&](uint32_t code) {
        if (code != 0 && std::find(held.begin(), held.end(), code) == held.end())
            keys.push_back(code);
    };
    namespace m = modifier;
    // Modifiers go down before the key, in this order. With nothing held, Ctrl+Shift+K gives
    // [Shift's code, Ctrl's code, K's code].
    for (const uint32_t bit : {m::shift, m::ctrl, m::alt, m::meta, m::level3}) {
        if (modifiers & bit) {
            // A modifier held already on either side is not pressed again.
            if (!(layout.modifiers_of(held) & bit))
                add(layout.code_of_modifier(bit));
        }
    }
    // A modifier-only combination has key 0, which add() drops.
    add(key);
    std::vector<platform::KeyInput> inputs;
    for (const uint32_t code : keys)
        inputs.push_back({code, true});
    keyboard.send(inputs);
    return keys;
}

void KeySender::release(platform::Keyboard& keyboard, const std::vector<uint32_t>& keys)
{
    std::vector<platform::KeyInput> inputs;
    for (const uint32_t code : keys)
        inputs.push_back({code, false});
    keyboard.send(inputs);
}

void KeySender::run()
{
    const std::unique_ptr<platform::Keyboard> keyboard = keyboard_->open();
    if (!keyboard)
        qWarning("Keyboard: the %s keyboard cannot be opened; keys will not be sent", keyboard_->name());
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!jobs_.empty()) {
            const Job job = jobs_.front();
            // The held test runs before pressing: a combination the user already holds is skipped,
            // with on_skipped as its last call.
            if (keyboard && is_held(*keyboard, job.combination)) {
                jobs_.pop_front();
                lock.unlock();
                call(job.id, &Callbacks::on_skipped, Last::yes);
                lock.lock();
                continue;
            }
            // Without a keyboard the job gets an empty key list, so it runs through on_pressed,
            // the hold and on_released without sending anything.
            const std::optional<std::vector<uint32_t>> pressed = keyboard ? press(*keyboard, job.combination)
                                                                          : std::vector<uint32_t>();
            if (!pressed) {
                jobs_.pop_front();
                lock.unlock();
                call(job.id, &Callbacks::on_skipped, Last::yes);
                lock.lock();
                continue;
            }
            const std::vector<uint32_t>& down = *pressed;
            lock.unlock();
            call(job.id, &Callbacks::on_pressed, Last::no);
            // Waits out the hold; it returns true when the thread is asked to stop.
            const bool stopping = thread_.stop_requested(job.hold_ms);
            lock.lock();
            // Keys are let go even when the program ends during the hold: a modifier left
            // down would stay down for the whole desktop.
            if (keyboard)
                release(*keyboard, down);
            jobs_.pop_front();
            // On stop the job is dropped after its release, without on_released.
            if (stopping)
                return;
            lock.unlock();
            call(job.id, &Callbacks::on_released, Last::yes);
            // The gap runs without mutex_, so queue() can add jobs meanwhile.
            if (thread_.stop_requested(gap_ms_))
                return;
            lock.lock();
        }
        // The thread waits on wake_ until queue() notifies it; a true result ends it.
        if (thread_.sleep(lock, wake_))
            return;
    }
}

} // namespace luma::nodes
