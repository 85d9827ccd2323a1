// RunQueue: the main thread's queue of event deliveries, the one road of every hop. Posting
// (any thread) appends (sink, event) and wakes the main thread only when the queue was idle;
// the dispatcher on the main thread delivers in posting order, one hop per delivery.
// Main thread, except post().
//
// Passes. The engine counts its own passes (pass()): a pass delivers what was queued when it
// began; what its deliveries post runs in a later pass, which follows at once in the same
// drain. A drain hands the event loop back after a time slice, and also whenever the queue
// runs empty, so Qt's timers, sockets and windows keep running under a rack that never
// stops. What waits "a pass" on a 0 ms Qt timer (a delay of 0, a client factory's release,
// the OBS request batch) waits for the event loop, so for the end of the drain: later than
// any engine pass, and an OBS batch takes every action of the drain. The loop node counts
// engine passes instead: with its children's hops joining the drain, a Qt timer would still
// be pending when they return, and the loop would end after one round.
//
// Why hops join the running drain: a hop that waits for the next turn of the event loop pays
// for that turn (a wake-up and a pass of the event dispatcher). Measured on a ten-node rack
// of built-in kinds fed from another thread, one event at a time: 45,000 events per second
// with a posted Qt event per hop, 394,000 with hops joining the drain; a burst of 100,000:
// 103,000 and 272,000 per second. A rack hop costs 0.12-0.28 of a bare posted Qt event with
// one event in flight and 0.60-0.70 with a thousand, where the nodes' activity signals
// (triggered, emitted) are most of what is left. The slice of 5 ms keeps timers and input
// within a third of a 60 Hz frame; the clock is read once per 64 deliveries.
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
