// KeySender: one thread that plays key combinations one after another: press, hold, release,
// then a gap before the next job. A job whose combination is already held, or whose key the
// layout in use cannot type, is skipped. A character on a shifted level of its key is sent
// with the Shift or AltGr it needs.
// Jobs are queued on the main thread; the callbacks of a job run on the sender thread, never
// under the sender's mutex. forget() waits for a running callback, so once it has returned
// no callback of that job runs. The thread starts with the first job, sleeps while the queue
// is empty, and ends with the object (releasing any keys it holds).
#pragma once

#include "key_table.h"
#include "worker_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace luma::platform {
class Keyboard;
class KeyboardBackend;
}

namespace luma::nodes {

// What a job calls (any may be absent): job is the id queue() returned.
struct KeyJobCallbacks {
    using Callback = void (*)(void* context, uint64_t job);
    void* context = nullptr;
    Callback on_pressed = nullptr;
    Callback on_released = nullptr;
    Callback on_skipped = nullptr;
};

class KeySender {
public:
    using Callbacks = KeyJobCallbacks;
    using Callback = KeyJobCallbacks::Callback;

    explicit KeySender(std::shared_ptr<platform::KeyboardBackend> keyboard);
    ~KeySender();
    KeySender(const KeySender&) = delete;
    KeySender& operator=(const KeySender&) = delete;

    // Queues a job; returns its id.
    uint64_t queue(Combination combination, uint32_t hold_ms, Callbacks callbacks = {});
    // Clears the job's callbacks (the job still plays, calling nobody).
    void forget(uint64_t job);
    // The pause after each job; the next job waits for it.
    void set_gap(int32_t ms) { gap_ms_ = ms; }

private:
    struct Job {
        uint64_t id;
        Combination combination;
        uint32_t hold_ms;
    };
    enum class Last { no, yes };

    void run();
    // Runs one callback of job with the mutex released; Last::yes drops the job's callbacks.
    void call(uint64_t job, Callback Callbacks::*which, Last last);
    // Puts down the keys of combination not down yet; returns them in press order, nothing
    // when the layout cannot type the key.
    std::optional<std::vector<uint32_t>> press(platform::Keyboard& keyboard, const Combination& combination);
    void release(platform::Keyboard& keyboard, const std::vector<uint32_t>& keys);

    std::shared_ptr<platform::KeyboardBackend> keyboard_;
    std::atomic<int32_t> gap_ms_ = 50;
    std::mutex mutex_;
    // Held while a callback runs, so that forget() can wait for it.
    std::mutex calling_;
    std::condition_variable wake_;
    uint64_t next_id_ = 0;
    std::deque<Job> jobs_;
    std::map<uint64_t, Callbacks> callbacks_;
    WorkerThread thread_;
};

} // namespace luma::nodes
