// The state of twitch::IrcClient: its socket, buffers, queues and timers. Main thread.
#pragma once

#include "chat_pacer.h"
#include "irc_client.h"
#include "line_framer.h"

#include <QByteArrayList>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTimer>

namespace twitch {

class IrcClient::Impl {
public:
    Impl(IrcClient* q, ChatService service, IrcClientOptions options);

    void set_state(int state);
    void open();
    void write_line(QByteArrayView line);
    void write_chat();
    void on_ready_read();
    void on_socket_state(QAbstractSocket::SocketState state);
    void on_lost();
    void on_ping_due();

    // irc_dispatch.cpp
    void dispatch(QByteArrayView line);
    void dispatch_server(const IrcMessage& message);
    void dispatch_user(const IrcMessage& message);
    void on_ready();

    IrcClient* q;
    ChatService service;
    IrcClientOptions options;
    QSslSocket socket;
    int state = Disconnected;
    LineFramer framer;
    QByteArrayList outgoing; // lines sent before the server was ready
    ChatPacer pacer;
    QElapsedTimer clock;
    bool closing = false;
    bool stopped = false; // disconnected on purpose: no reconnect
    QTimer reconnect_timer;
    QTimer ping_timer;
    QTimer pong_timer;
    QTimer login_timer; // from the connect to "376"

    QTimer chat_timer;
    int attempts = 0;
};

} // namespace twitch
