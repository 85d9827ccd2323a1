/*
 * Keeps held pieces in a list with the clock time each was held at. A one-second timer runs while
 * any wait and drops those past the limit, while release runs them all and drop_all discards them
 * all.
 */
#include "wait_list.h"

#include <QElapsedTimer>

namespace luma::plugins {

namespace {

qint64 steady_ms()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

} // namespace

WaitList::WaitList(QByteArray log_name, QByteArray waiting_for, int limit_ms)
    : log_name_(std::move(log_name)), waiting_for_(std::move(waiting_for)), limit_ms_(limit_ms),
      clock_(steady_ms)
{
    sweep_.setInterval(1000);
    QObject::connect(&sweep_, &QTimer::timeout, &sweep_, [this] { drop_expired(); });
}

void WaitList::hold(const QByteArray& what, QObject* context, std::function<void()> work,
                    std::function<void()> dropped)
{
    // has_context separates no context from a context since destroyed: only the latter stops the
    // work.
    held_.append({what, context, context != nullptr, std::move(work), std::move(dropped), clock_()});
    sweep_.start();
}

void WaitList::release()
{
    sweep_.stop();
    // The list is emptied before any work runs, so work that holds new pieces fills a fresh list.
    for (const Held& held : std::exchange(held_, {}))
        if (!held.has_context || held.context)
            held.work();
}

void WaitList::drop_all(const char* reason)
{
    sweep_.stop();
    for (const Held& held : std::exchange(held_, {}))
        drop(held, log_name_ + ": dropped " + held.what + ", " + reason);
}

void WaitList::drop_expired()
{
    const qint64 now = clock_();
    QList<Held> kept;
    QList<Held> expired;
    for (Held& held : held_)
        (now - held.since >= limit_ms_ ? expired : kept).append(std::move(held));
    held_ = std::move(kept);
    if (held_.isEmpty())
        sweep_.stop();
    for (const Held& held : expired)
        drop(held, log_name_ + ": dropped " + held.what + " after waiting " +
                       QByteArray::number(limit_ms_ / 1000) + " s for " + waiting_for_);
}

void WaitList::drop(const Held& held, const QByteArray& line)
{
    // A piece whose context is gone leaves silently: no log line, no dropped call.
    if (held.has_context && !held.context)
        return;
    qWarning("%s", line.constData());
    if (held.dropped)
        held.dropped();
}

} // namespace luma::plugins
