// HotkeyWatcher: one thread that follows the keyboard's key changes and tells each
// registration when its combination goes down or up. A combination goes down when its key
// goes down while exactly its modifiers are held at that moment, so a tap of a millisecond
// counts as well as a long press; it goes up once it is no longer held. Registration and
// removal are made on the main thread; callbacks run on the watcher thread under the
// watcher's mutex, so a callback never runs once remove() has returned. The thread starts
// with the first registration, sleeps while nothing is registered, and ends with the object.
#pragma once

#include "hotkey_source.h"
#include "worker_thread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace luma::platform {
class KeyboardBackend;
struct KeyInput;
}

namespace luma::nodes {

class HotkeyWatcher : public HotkeySource {
public:
    explicit HotkeyWatcher(std::shared_ptr<platform::KeyboardBackend> keyboard);
    ~HotkeyWatcher() override;
    HotkeyWatcher(const HotkeyWatcher&) = delete;
    HotkeyWatcher& operator=(const HotkeyWatcher&) = delete;

    // Watches combination (taken as released) for node; returns the registration id. The
    // first registration waits for the thread to read the keys held (a hang guard limits it).
    uint64_t add(Combination combination, const QString& name, void* node, Callback callback) override;
    void remove(uint64_t id) override;
    // How long one wait for key changes lasts (where keys are polled, the polling interval);
    // the next wait uses it.
    void set_interval(int32_t ms) { interval_ms_ = ms; }

private:
    struct Watched {
        Combination combination;
        bool pressed;
    };
    struct Registration {
        uint64_t id;
        void* node;
        Callback callback;
    };

    void run();
    // Tells the registrations what the changes did; under the mutex.
    void follow(const platform::KeyboardLayout& layout, const std::vector<platform::KeyInput>& changes,
                std::vector<uint32_t>& down);

    std::shared_ptr<platform::KeyboardBackend> keyboard_;
    std::atomic<int32_t> interval_ms_ = 16;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Whether the thread read the keys held since something is watched again.
    bool synced_ = false;
    std::condition_variable synced_wake_;
    uint64_t next_id_ = 0;
    // Index for index.
    std::vector<Watched> watched_;
    std::vector<Registration> registrations_;
    WorkerThread thread_;
};

} // namespace luma::nodes
