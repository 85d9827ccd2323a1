// luma::plugins::WaitList: work held until what it needs exists (an access token, the linked
// account's details), each piece named for the log. A piece waits at most the limit, then is
// dropped with a log line; dropping them all (an unlinked account) logs each once. Main thread.
//
// Why a clock of its own: the limit is a minute, so tests move the clock instead of waiting.
// The held pieces are looked at once a second against it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace luma::plugins {

class WaitList {
public:
    // Milliseconds on a clock that only moves forward.
    using Clock = std::function<qint64()>;

    // log_name prefixes the log lines; waiting_for ends them ("an access token").
    WaitList(QByteArray log_name, QByteArray waiting_for, int limit_ms = 60000);

    void set_clock(Clock clock) { clock_ = std::move(clock); }

    // Holds work until release. what names it in the log; the work is dropped unrun when
    // context goes. dropped runs when the work is dropped by the limit or drop_all.
    void hold(const QByteArray& what, QObject* context, std::function<void()> work,
              std::function<void()> dropped = {});
    // Runs every held piece in the order held.
    void release();
    // Drops every held piece; reason ends each log line.
    void drop_all(const char* reason);
    bool empty() const { return held_.isEmpty(); }

private:
    struct Held {
        QByteArray what;
        QPointer<QObject> context;
        bool has_context;
        std::function<void()> work;
        std::function<void()> dropped;
        qint64 since;
    };

    void drop_expired();
    static void drop(const Held& held, const QByteArray& line);

    QByteArray log_name_;
    QByteArray waiting_for_;
    int limit_ms_;
    Clock clock_;
    QList<Held> held_;
    QTimer sweep_;
};

} // namespace luma::plugins
