// RunQueue: the main thread's queue of event deliveries, the one road of every hop. Posting
// (any thread) appends (sink, event) and wakes the main thread only when the queue was idle;
// the dispatcher on the main thread delivers in posting order, one hop per delivery.
// Main thread, except post().
//
// Passes. The engine counts its own passes (pass()): a pass delivers what was queued when it
// began; what its deliveries post runs in a later pass, which follows at once in the same
// drain. A drain hands the event loop back after a time slice, and also whenever the queue
// runs empty, so Qt's timers, sockets and windows keep running under a rack that never
// stops. What waits "a pass" on a Qt timer (delay 0, a client factory's release, OBS
// request batches) waits for the event loop, which is later than any engine pass, so it
// still sees the whole pass; the loop node counts engine passes so that it keeps looping.
//
// Why hops join the running drain: a hop that waits for the next turn of the event loop
// costs that turn (a wake-up and a dispatcher pass); FIGURES
//
// Posts from the main thread go straight into the queue; other threads' posts wait in an
// inbox under a lock, which the main thread empties into the queue before it posts or
// starts a pass, so that posting order holds across threads.
#pragma once

#include "event.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace luma::engine {

class EventSink;

class RunQueue : public QObject {
public:
    // The main thread's queue; the first call must come from the main thread.
    static RunQueue& instance();

    // Queues event for sink. Any thread.
    void post(EventSink& sink, EventScope event);
    // Takes sink's queued deliveries out and releases their events.
    void drop(EventSink& sink);
    // Delivers until the queue is empty or the time slice is used up; then returns true
    // when the queue is empty.
    bool run();
    // The number of the engine pass being delivered.
    uint64_t pass() const { return pass_; }

protected:
    bool event(QEvent* event) override;

private:
    RunQueue();

    struct Delivery {
        EventSink* sink;
        EventScope event;
    };

    // Moves the inbox to the end of the queue.
    void take_inbox();
    void wake();

    const std::thread::id main_thread_;
    // Main thread only.
    std::deque<Delivery> queue_;
    // Deliveries of the current pass still in the queue (they are its first ones).
    size_t pass_left_ = 0;
    uint64_t pass_ = 0;
    int running_ = 0;

    std::mutex mutex_;
    std::vector<Delivery> inbox_;
    std::atomic<bool> inbox_filled_ = false;
    // A drain runs or a wake-up is on its way: posting needs no wake-up.
    std::atomic<bool> awake_ = false;
};

} // namespace luma::engine
