// twitch::EventSubClient: the linked account's events that chat does not carry (channel
// points, follows, hype trains, polls, predictions, stream online/offline, ad breaks,
// shoutouts), from Twitch's EventSub server over a WebSocket. It connects while the account
// is linked, its details are known and some node wants a subscription type; creates exactly
// the wanted types on each new session right after its welcome (Twitch closes a session
// without one after 10 s); deletes a type's subscription when its last node goes. A session
// that goes quiet for longer than its keep-alive time (plus slack), or closes, is replaced
// after the chat client's back-off; a session_reconnect is followed to the new URL and the
// old socket closed once the new one is welcomed, so nothing is lost. Each notification is
// delivered once: repeated ids and stale messages are dropped.
//
// Main thread. Owns its sockets and timers; uses the plugin's Auth and User, which outlive
// it. Do not delete it from inside its own signals. Signals:
// - state_changed: state() changed (0 disconnected, 1 connecting, 2 connected: welcomed);
// - notified: one notification of a wanted type, once, in the order received;
// - troubles_changed: a subscription was revoked or refused, or such a trouble ended.
//
// Why a bad message never ends the client: anything the server sends that cannot be read
// (malformed JSON, unknown message types, notifications of types nobody wants) is logged
// once and ignored. A message over 1 MB makes the WebSocket layer close the socket; the
// client then connects afresh as after any loss.
#pragma once

#include "twitch_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <utility>

namespace luma::plugins {
class Auth;
}

namespace twitch {

class User;

class EventSubClient : public QObject {
    Q_OBJECT
public:
    enum State { Disconnected = 0, Connecting = 1, Connected = 2 };
    // Where the services are, asked at each connection and request.
    using ServiceSource = std::function<TwitchService()>;
    using Clock = std::function<QDateTime()>;

    EventSubClient(luma::plugins::Auth& auth, User& user, ServiceSource service, QObject* parent = nullptr);
    ~EventSubClient() override;

    int state() const;
    // One more (or one fewer) node wants type (a row of the subscription table). The first
    // subscribes, the last one gone deletes the subscription.
    void want(const QByteArray& type);
    void unwant(const QByteArray& type);
    // Deletes every subscription now, while the token still works (before an unlink).
    void unsubscribe_all();
    // Subscription types with a trouble (Twitch revoked or refused them) and its words.
    QList<std::pair<QByteArray, QByteArray>> troubles() const;
    // The clock that stale messages are measured on (tests move it).
    void set_clock(Clock clock);

signals:
    void state_changed();
    void notified(const QByteArray& type, const QJsonObject& event);
    void troubles_changed();

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace twitch
