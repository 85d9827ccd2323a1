#include "run_queue.h"

#include "event_sink.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>

namespace luma::engine {

namespace {

// How long a drain may deliver before it hands the event loop back.
constexpr std::chrono::milliseconds time_slice{5};
// Deliveries between two looks at the clock.
constexpr int clock_stride = 64;

QEvent::Type wake_type()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

RunQueue& RunQueue::instance()
{
    static RunQueue* queue = new RunQueue;
    return *queue;
}

RunQueue::RunQueue() : main_thread_(std::this_thread::get_id())
{
    wake_type();
    // A drain held up under a nested event loop (a modal dialog opened by a node) does not
    // hold back what is posted meanwhile, on this thread or another: before the nested loop
    // sleeps, the queue counts as asleep, so that a post wakes it, and what is already
    // waiting is delivered at once. The flag is cleared under the inbox's lock, as at the end
    // of a drain, so that a post from another thread is never stranded between the two.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (running_ == 0)
                return;
            bool waiting = false;
            {
                std::lock_guard lock(mutex_);
                awake_.store(false);
                waiting = !queue_.empty() || !inbox_.empty();
            }
            if (waiting)
                wake();
        });
    }
}

void RunQueue::post(EventSink& sink, EventScope event)
{
    if (std::this_thread::get_id() == main_thread_) {
        if (inbox_filled_.load(std::memory_order_acquire))
            take_inbox();
        queue_.push_back({&sink, std::move(event)});
        ++sink.queued_;
        if (running_ == 0)
            wake();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (inbox_.empty())
            inbox_filled_.store(true, std::memory_order_release);
        inbox_.push_back({&sink, std::move(event)});
    }
    wake();
}

void RunQueue::wake()
{
    // Looked at before it is written, so that a thread posting a burst does not keep taking
    // the flag's cache line away from the main thread.
    if (!awake_.load(std::memory_order_acquire) && !awake_.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(wake_type()));
}

void RunQueue::take_inbox()
{
    std::vector<Delivery> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(inbox_);
        inbox_filled_.store(false, std::memory_order_relaxed);
    }
    for (Delivery& delivery : taken) {
        ++delivery.sink->queued_;
        queue_.push_back(std::move(delivery));
    }
}

void RunQueue::drop(EventSink& sink)
{
    if (inbox_filled_.load(std::memory_order_acquire))
        take_inbox();
    if (sink.queued_ == 0)
        return;
    size_t index = 0;
    const auto kept = std::stable_partition(queue_.begin(), queue_.end(), [&](const Delivery& d) {
        const bool keep = d.sink != &sink;
        if (!keep && index < pass_left_)
            --pass_left_;
        ++index;
        return keep;
    });
    queue_.erase(kept, queue_.end());
    sink.queued_ = 0;
}

bool RunQueue::run()
{
    ++running_;
    const auto deadline = std::chrono::steady_clock::now() + time_slice;
    int until_clock = clock_stride;
    bool empty = false;
    for (;;) {
        if (pass_left_ == 0) {
            if (inbox_filled_.load(std::memory_order_acquire))
                take_inbox();
            if (queue_.empty()) {
                // A post that found the queue awake must not be stranded: the inbox is
                // looked at again under its lock before the queue goes to sleep.
                std::lock_guard lock(mutex_);
                if (inbox_.empty()) {
                    awake_.store(false);
                    empty = true;
                    break;
                }
                continue;
            }
            pass_left_ = queue_.size();
            ++pass_;
        }
        if (--until_clock == 0) {
            if (std::chrono::steady_clock::now() >= deadline)
                break;
            until_clock = clock_stride;
        }
        Delivery next = std::move(queue_.front());
        queue_.pop_front();
        --pass_left_;
        --next.sink->queued_;
        next.sink->deliver(std::move(next.event));
    }
    --running_;
    // Still awake: the rest waits for the next turn of the event loop.
    if (!empty)
        QCoreApplication::postEvent(this, new QEvent(wake_type()));
    return empty;
}

bool RunQueue::event(QEvent* event)
{
    if (event->type() != wake_type())
        return QObject::event(event);
    run();
    return true;
}

} // namespace luma::engine
