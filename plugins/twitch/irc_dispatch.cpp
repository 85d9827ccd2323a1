// What twitch::IrcClient does with each line it receives: the routes by prefix and command.
#include "irc_client_p.h"

namespace twitch {

namespace {

using MessageSignal = void (IrcClient::*)(const IrcMessage&);

// A command and the signal it is announced with; no signal: the command is ignored.
struct Route {
    QByteArrayView command;
    MessageSignal signal;
};

// From the chat server itself ("001", "376", "PONG" and "RECONNECT" are handled in code).
constexpr Route server_routes[] = {
    {"002", nullptr},
    {"003", nullptr},
    {"004", nullptr},
    {"372", nullptr},
    {"375", nullptr},
    {"CAP", nullptr},
    {"NOTICE", &IrcClient::received_notice},
    {"USERNOTICE", &IrcClient::received_user_notice},
    {"HOSTTARGET", &IrcClient::received_host_target},
    {"CLEARCHAT", &IrcClient::received_clear_chat},
    {"CLEARMSG", &IrcClient::received_clear_msg},
    {"USERSTATE", &IrcClient::received_user_state},
    {"GLOBALUSERSTATE", &IrcClient::received_global_user_state},
    {"ROOMSTATE", &IrcClient::received_room_state},
};

// From users (their prefix is "nick!user@host") and from the server under other names.
constexpr Route user_routes[] = {
    {"353", nullptr},
    {"366", nullptr},
    {"JOIN", nullptr},
    {"PART", nullptr},
    {"WHISPER", &IrcClient::received_whisper},
    {"PRIVMSG", &IrcClient::received_priv_msg},
};

// Emits the route's signal; false when the command has no route.
template <size_t N>
bool route(IrcClient* client, const Route (&routes)[N], const IrcMessage& message)
{
    for (const Route& r : routes) {
        if (r.command == message.command()) {
            if (r.signal)
                emit (client->*r.signal)(message);
            return true;
        }
    }
    return false;
}

} // namespace

void IrcClient::Impl::dispatch(QByteArrayView line)
{
    const IrcParseResult result = IrcMessage::parse(line);
    if (const auto* error = std::get_if<IrcError>(&result)) {
        qInfo("Twitch IRC received invalid msg: %s\n%s", line.toByteArray().constData(), error_text(*error));
        return;
    }
    const auto& message = std::get<IrcMessage>(result);
    qInfo("Twitch IRC > %s", message.serialise().constData());
    emit q->received(message);
    const std::optional<QByteArrayView> prefix = message.prefix();
    if (!prefix) {
        if (message.command() == "PING")
            write_line("PONG :" + service.server_name);
        else
            qWarning("Twitch IRC received unknown command: %s", message.command().toByteArray().constData());
    } else if (*prefix == service.server_name) {
        dispatch_server(message);
    } else {
        dispatch_user(message);
    }
}

void IrcClient::Impl::dispatch_server(const IrcMessage& message)
{
    const QByteArrayView command = message.command();
    if (command == "001") {
        emit q->received_username(message.param(0).toByteArray());
    } else if (command == "376") {
        on_ready();
    } else if (command == "PONG") {
        pong_timer.stop();
    } else if (command == "RECONNECT") {
        qInfo("Twitch IRC received reconnect request.");
        attempts = 0;
        socket.close();
    } else if (!route(q, server_routes, message)) {
        qWarning("Twitch IRC received unknown command: %s %s", service.server_name.constData(),
                 command.toByteArray().constData());
    }
}

void IrcClient::Impl::dispatch_user(const IrcMessage& message)
{
    if (!route(q, user_routes, message)) {
        qWarning("Twitch IRC received %s from unknown prefix %s", message.command().toByteArray().constData(),
                 message.prefix()->toByteArray().constData());
    }
}

void IrcClient::Impl::on_ready()
{
    login_timer.stop();
    ping_timer.start();
    // A connection that got this far starts the next run of waits at 1 s again.
    attempts = 0;
    set_state(Ready);
    for (const QByteArray& line : std::exchange(outgoing, {}))
        write_line(line);
    write_chat();
}

} // namespace twitch
