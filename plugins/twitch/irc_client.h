// twitch::IrcClient: one TLS connection to the chat server. It frames lines, parses them,
// answers and sends keep-alive pings, marks registration, queues lines until the server is
// ready, paces chat lines, and reconnects with a growing wait after any loss.
//
// Main thread. Owns its socket and timers. Do not delete it from inside its own signals.
// Signals:
// - state_changed: state() changed (0 disconnected, 1 connecting, 2 connected and
//   registering, 3 ready);
// - received: every line that parsed, before the routed signals below;
// - received_username: the login the server confirmed ("001");
// - received_notice … received_room_state: the server's messages of that command;
// - received_whisper, received_priv_msg: whispers and chat lines from users.
//
// Why failed attempts reconnect too: a socket that never connected reports no disconnect, so
// the client watches for the socket becoming unconnected, whatever the cause. Why the wait is
// kept across attempts: a server that stays away is asked once every 8 s, not every second;
// the wait starts again at 1 s once a connection reaches the ready state.
#pragma once

#include "chat_service.h"
#include "irc_message.h"

#include <QObject>
#include <QSslConfiguration>

#include <memory>

namespace twitch {

// What tests change: the certificates trusted, the keep-alive times and the limit from the
// start of a connection (TCP, then TLS) to the server's "376".
struct IrcClientOptions {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    int ping_interval_ms = 60000;
    int pong_timeout_ms = 10000;
    int login_timeout_ms = 30000;
};

class IrcClient : public QObject {
    Q_OBJECT
public:
    enum State { Disconnected = 0, Connecting = 1, Connected = 2, Ready = 3 };

    explicit IrcClient(ChatService service, IrcClientOptions options = {}, QObject* parent = nullptr);
    ~IrcClient() override;

    int state() const;
    // Opens the connection; the wait before a reconnect starts again at 1 s.
    void connect_to_server();
    // Closes the connection and stays disconnected until connect_to_server (a login the
    // server refused is not tried again with the same password). Queued lines are kept.
    void disconnect_from_server();
    // Sends now when ready, otherwise once the server is ready, in order. Chat lines
    // (PRIVMSG) always go through the pacer.
    void send(const IrcMessage& message);
    // Writes the line now, whatever the state; CR, LF and NUL in it become spaces.
    void send_raw(QByteArrayView line);

signals:
    void state_changed();
    void received(const twitch::IrcMessage& message);
    void received_username(const QByteArray& username);
    void received_notice(const twitch::IrcMessage& message);
    void received_user_notice(const twitch::IrcMessage& message);
    void received_host_target(const twitch::IrcMessage& message);
    void received_clear_chat(const twitch::IrcMessage& message);
    void received_clear_msg(const twitch::IrcMessage& message);
    void received_user_state(const twitch::IrcMessage& message);
    void received_global_user_state(const twitch::IrcMessage& message);
    void received_room_state(const twitch::IrcMessage& message);
    void received_whisper(const twitch::IrcMessage& message);
    void received_priv_msg(const twitch::IrcMessage& message);

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace twitch
