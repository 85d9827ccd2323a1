#include "key_sender.h"

#include "platform/keyboard.h"

#include <QtGlobal>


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
    if (callbacks.on_pressed || callbacks.on_released || callbacks.on_skipped)
        callbacks_.emplace(id, callbacks);
    thread_.start([this] { run(); });
    wake_.notify_all();
    return id;
}

void KeySender::forget(uint64_t job)
{
    std::lock_guard calling(calling_);
    std::lock_guard lock(mutex_);
    callbacks_.erase(job);
}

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
        if (last == Last::yes)
            callbacks_.erase(found);
    }
    if (callbacks.*which)
        (callbacks.*which)(callbacks.context, job);
}

std::vector<uint32_t> KeySender::press(platform::Keyboard& keyboard, const Combination& combination)
{
    namespace vk = platform::vk;
    const std::pair<uint32_t, uint32_t> modifiers[] = {
        {modifier::shift, vk::shift},
        {modifier::ctrl, vk::control},
        {modifier::alt, vk::alt},
        {modifier::meta, vk::left_meta},
    };
    std::vector<uint32_t> keys;
    for (const auto& [bit, key] : modifiers) {
        if ((combination.modifiers & bit) && !keyboard.is_down(key))
            keys.push_back(key);
    }
    if (combination.key != 0 && !keyboard.is_down(combination.key))
        keys.push_back(combination.key);
    std::vector<platform::KeyInput> inputs;
    for (const uint32_t key : keys)
        inputs.push_back({key, true});
    keyboard.send(inputs);
    return keys;
}

void KeySender::release(platform::Keyboard& keyboard, const std::vector<uint32_t>& keys)
{
    std::vector<platform::KeyInput> inputs;
    for (const uint32_t key : keys)
        inputs.push_back({key, false});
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
            if (keyboard && is_held(*keyboard, job.combination)) {
                jobs_.pop_front();
                lock.unlock();
                call(job.id, &Callbacks::on_skipped, Last::yes);
                lock.lock();
                continue;
            }
            const std::vector<uint32_t> down = keyboard ? press(*keyboard, job.combination)
                                                        : std::vector<uint32_t>();
            lock.unlock();
            call(job.id, &Callbacks::on_pressed, Last::no);
            const bool stopping = thread_.stop_requested(job.hold_ms);
            lock.lock();
            // Keys are let go even when the program ends during the hold: a modifier left
            // down would stay down for the whole desktop.
            if (keyboard)
                release(*keyboard, down);
            jobs_.pop_front();
            if (stopping)
                return;
            lock.unlock();
            call(job.id, &Callbacks::on_released, Last::yes);
            if (thread_.stop_requested(gap_ms_))
                return;
            lock.lock();
        }
        if (thread_.sleep(lock, wake_))
            return;
    }
}

} // namespace luma::nodes
