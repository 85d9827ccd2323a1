// HotkeyWatcher: one thread that polls the keyboard for the registered combinations and
// tells each registration when its combination goes down or up. Registration and removal
// are made on the main thread; callbacks run on the watcher thread under the watcher's
// mutex, so a callback never runs once remove() has returned. The thread starts with the
// first registration, sleeps while nothing is registered, and ends with the object.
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
}

namespace luma::nodes {

class HotkeyWatcher : public HotkeySource {
public:
    explicit HotkeyWatcher(std::shared_ptr<platform::KeyboardBackend> keyboard);
    ~HotkeyWatcher() override;
    HotkeyWatcher(const HotkeyWatcher&) = delete;
    HotkeyWatcher& operator=(const HotkeyWatcher&) = delete;

    // Watches combination (taken as released) for node; returns the registration id.
    uint64_t add(Combination combination, void* node, Callback callback) override;
    void remove(uint64_t id) override;
    // The polling interval; the next poll uses it.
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
    // Waits up to ms for the stop lock; true when the thread is to end.
    bool stop_requested(int32_t ms);

    std::shared_ptr<platform::KeyboardBackend> keyboard_;
    std::atomic<int32_t> interval_ms_ = 16;
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t next_id_ = 0;
    // Index for index.
    std::vector<Watched> watched_;
    std::vector<Registration> registrations_;
    WorkerThread thread_;
};

} // namespace luma::nodes
