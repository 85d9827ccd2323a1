#include "hotkey_watcher.h"

#include "platform/keyboard.h"

#include <QtGlobal>

#include <algorithm>

namespace luma::nodes {

HotkeyWatcher::HotkeyWatcher(std::shared_ptr<platform::KeyboardBackend> keyboard)
    : keyboard_(std::move(keyboard))
{
}

HotkeyWatcher::~HotkeyWatcher()
{
    thread_.stop(mutex_, wake_);
}

uint64_t HotkeyWatcher::add(Combination combination, void* node, Callback callback)
{
    std::lock_guard lock(mutex_);
    const uint64_t id = next_id_++;
    watched_.push_back({combination, false});
    registrations_.push_back({id, node, callback});
    thread_.start([this] { run(); });
    wake_.notify_all();
    return id;
}

void HotkeyWatcher::remove(uint64_t id)
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(registrations_.begin(), registrations_.end(),
                                    [id](const Registration& r) { return r.id == id; });
    if (found == registrations_.end())
        return;
    watched_.erase(watched_.begin() + (found - registrations_.begin()));
    registrations_.erase(found);
}

void HotkeyWatcher::run()
{
    const std::unique_ptr<platform::Keyboard> keyboard = keyboard_->open();
    if (!keyboard)
        qWarning("Keyboard: the %s keyboard cannot be opened; hotkeys will not fire", keyboard_->name());
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!watched_.empty()) {
            for (size_t i = 0; i < watched_.size(); ++i) {
                const bool held = keyboard && is_held(*keyboard, watched_[i].combination);
                if (held != watched_[i].pressed) {
                    registrations_[i].callback(registrations_[i].node, held);
                    watched_[i].pressed = held;
                }
            }
            lock.unlock();
            // At 0 ms the poll would take a whole core; a millisecond is as fast as a
            // keyboard needs.
            if (thread_.stop_requested(std::max(interval_ms_.load(), 1)))
                return;
            lock.lock();
        }
        if (thread_.sleep(lock, wake_))
            return;
    }
}

} // namespace luma::nodes
