#include "worker_thread.h"

#include <chrono>

namespace luma::nodes {

void WorkerThread::start(std::function<void()> run)
{
    if (!thread_.joinable())
        thread_ = std::thread(std::move(run));
}

void WorkerThread::stop(std::mutex& mutex, std::condition_variable& wake)
{
    stop_.unlock();
    {
        std::lock_guard lock(mutex);
        wake.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

bool WorkerThread::stop_requested(int64_t ms)
{
    if (!stop_.try_lock_for(std::chrono::milliseconds(ms)))
        return false;
    stop_.unlock();
    return true;
}

bool WorkerThread::sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake)
{
    // Checked before the wait too: the owner may have asked to stop before this thread first
    // ran, and its wake-up would be lost.
    if (stop_requested(0))
        return true;
    wake.wait(lock);
    return stop_requested(0);
}

} // namespace luma::nodes
