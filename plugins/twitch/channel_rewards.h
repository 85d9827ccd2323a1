// twitch::ChannelRewards: the linked channel's custom channel-point rewards (id and title),
// read from the Helix API when a page asks and the account is known, again at most once a
// minute. Until they arrive, or when the call fails, none are known. Main thread.
// Signals: changed, after a new list arrived.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

namespace luma::plugins {
class Auth;
class AuthResponse;
}

namespace twitch {

class User;

struct Reward {
    QByteArray id;
    QByteArray title;
};

class ChannelRewards : public QObject {
    Q_OBJECT
public:
    ChannelRewards(luma::plugins::Auth& auth, User& user, std::function<QString()> api_base);

    // Reads the list unless one was read for this account within the last minute.
    void refresh();
    const QList<Reward>& rewards() const { return rewards_; }

signals:
    void changed();

private:
    luma::plugins::Auth& auth_;
    User& user_;
    std::function<QString()> api_base_;
    QByteArray read_for_;
    QDeadlineTimer fresh_;
    QList<Reward> rewards_;
    QPointer<luma::plugins::AuthResponse> pending_;
};

} // namespace twitch
