// twitch::DeliveryFilter: what makes EventSub's at-least-once delivery reach the nodes once.
// A message whose id came before (among the last 1,000) is a repeat; one sent more than 10
// minutes before now is stale, as Twitch advises. Pure; any thread, one at a time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>

#include <deque>

namespace twitch {

class DeliveryFilter {
public:
    enum Verdict { fresh, repeated, stale };

    static constexpr qsizetype remembered = 1000;
    static constexpr qint64 oldest_ms = 10 * 60 * 1000;

    // A fresh message's id is remembered; others are not.
    Verdict take(const QByteArray& id, const QDateTime& sent, const QDateTime& now);

private:
    QSet<QByteArray> ids_;
    std::deque<QByteArray> order_;
};

} // namespace twitch
