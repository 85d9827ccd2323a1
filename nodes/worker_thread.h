// WorkerThread: a thread that may run while its owner holds the stop lock. The owner starts
// it on first need and must stop it before it goes: the stop lock is let go, the thread is
// woken and waited for. The thread waits on the stop lock where it would sleep, so a stop
// ends any wait at once. Owner's thread, except stop_requested() and sleep() (the worker's).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace luma::nodes {

class WorkerThread {
public:
    WorkerThread() { stop_.lock(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts run unless it already runs.
    void start(std::function<void()> run);
    // Ends the thread: wake is notified under mutex, which the thread waits with.
    void stop(std::mutex& mutex, std::condition_variable& wake);
    // Waits up to ms for the stop lock; true when the thread is to end.
    bool stop_requested(int64_t ms);
    // Waits on wake without time limit (lock holds the mutex stop() notifies under); true
    // when the thread is to end.
    bool sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake);

private:
    std::timed_mutex stop_;
    std::thread thread_;
};

} // namespace luma::nodes
