// ChatPacer: holds chat lines back so that no more than a limit of them go out in any window
// of time, in the order they came, none dropped. Pure: the caller passes the time (any
// monotonic milliseconds) and writes what take_ready returns. One thread.
//
// Why: the chat service blocks an account's chat for half an hour when it sends more lines
// than its limit in a window.
#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <deque>

namespace twitch {

class ChatPacer {
public:
    ChatPacer(int limit, qint64 window_ms) : limit_(limit), window_ms_(window_ms) {}

    void push(const QByteArray& line) { held_.push_back(line); }
    // The held lines that may go at now, oldest first; they count as sent at now.
    QByteArrayList take_ready(qint64 now);
    // Milliseconds from now until the first held line may go; -1 when none is held.
    qint64 wait(qint64 now) const;
    qsizetype held() const { return qsizetype(held_.size()); }

private:
    int limit_;
    qint64 window_ms_;
    std::deque<QByteArray> held_;
    std::deque<qint64> sent_; // when the latest lines went, at most limit_ of them
};

} // namespace twitch
