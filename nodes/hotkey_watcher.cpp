#include "hotkey_watcher.h"

#include "platform/keyboard.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>

namespace luma::nodes {

namespace {

// How long a first registration waits for the thread to read the keys held: a hang guard.
constexpr auto sync_limit = std::chrono::seconds(5);

} // namespace

HotkeyWatcher::HotkeyWatcher(std::shared_ptr<platform::KeyboardBackend> keyboard)
    : keyboard_(std::move(keyboard))
{
}

HotkeyWatcher::~HotkeyWatcher()
{
    thread_.stop(mutex_, wake_);
}

uint64_t HotkeyWatcher::add(Combination combination, const QString&, void* node, Callback callback)
{
    std::unique_lock lock(mutex_);
    const uint64_t id = next_id_++;
    // From nothing watched to something: the thread starts from the keys held now, and the
    // registration counts from then on (a key pressed right after this returns is seen).
    if (watched_.empty())
        synced_ = false;
    watched_.push_back({combination, false});
    registrations_.push_back({id, node, callback});
    thread_.start([this] { run(); });
    wake_.notify_all();
    synced_wake_.wait_for(lock, sync_limit, [this] { return synced_; });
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
    std::vector<uint32_t> down;
    for (;;) {
        while (!watched_.empty()) {
            if (!synced_) {
                // What happened while nothing was watched is past.
                lock.unlock();
                if (keyboard) {
                    keyboard->changes(0);
                    down = keyboard->held();
                }
                lock.lock();
                synced_ = true;
                synced_wake_.notify_all();
                continue;
            }
            lock.unlock();
            // At 0 ms a polled keyboard would take a whole core.
            const int32_t wait_ms = std::max(interval_ms_.load(), 1);
            std::vector<platform::KeyInput> changes;
            platform::KeyboardLayout layout;
            if (keyboard) {
                changes = keyboard->changes(wait_ms);
                layout = keyboard->layout();
            }
            if (thread_.stop_requested(keyboard ? 0 : wait_ms))
                return;
            lock.lock();
            // A registration since the wait asked for a fresh start: these changes are past.
            if (synced_)
                follow(layout, changes, down);
        }
        // Key changes are not kept while nothing is watched.
        if (keyboard) {
            lock.unlock();
            keyboard->rest();
            lock.lock();
        }
        if (!watched_.empty())
            continue;
        if (thread_.sleep(lock, wake_))
            return;
    }
}

void HotkeyWatcher::follow(const platform::KeyboardLayout& layout, const std::vector<platform::KeyInput>& changes,
                           std::vector<uint32_t>& down)
{
    for (const platform::KeyInput& change : changes) {
        if (change.down) {
            // Tested against the modifiers held at this moment: a tap may let everything go
            // within the same millisecond.
            for (size_t i = 0; i < watched_.size(); ++i) {
                if (!watched_[i].pressed && is_pressed_by(layout, down, change.code, watched_[i].combination)) {
                    watched_[i].pressed = true;
                    registrations_[i].callback(registrations_[i].node, true);
                }
            }
            down.push_back(change.code);
            continue;
        }
        std::erase(down, change.code);
        for (size_t i = 0; i < watched_.size(); ++i) {
            if (watched_[i].pressed && !is_held(layout, down, watched_[i].combination)) {
                watched_[i].pressed = false;
                registrations_[i].callback(registrations_[i].node, false);
            }
        }
    }
}

} // namespace luma::nodes
