#include "irc_client_p.h"

#include "reconnect_delay.h"

namespace twitch {

namespace {

// Twitch lines are a few KB at most; anything longer without CR LF is a broken peer.
constexpr qsizetype max_line = 64 * 1024;

// The line as logged: the password of a PASS line is masked.
QByteArray loggable(QByteArrayView line)
{
    if (!line.startsWith("PASS "))
        return line.toByteArray();
    const qsizetype colon = line.lastIndexOf(':');
    return line.first(colon < 0 ? 5 : colon + 1).toByteArray() + "***";
}

} // namespace

IrcClient::Impl::Impl(IrcClient* q, ChatService service, IrcClientOptions options)
    : q(q), service(std::move(service)), options(std::move(options)), framer(max_line),
      pacer(this->service.chat_limit, this->service.chat_window_ms)
{
    clock.start();
    reconnect_timer.setSingleShot(true);
    ping_timer.setInterval(this->options.ping_interval_ms);
    pong_timer.setSingleShot(true);
    pong_timer.setInterval(this->options.pong_timeout_ms);
    login_timer.setSingleShot(true);
    login_timer.setInterval(this->options.login_timeout_ms);
    chat_timer.setSingleShot(true);
    socket.setSslConfiguration(this->options.tls);

    QObject::connect(&socket, &QSslSocket::encrypted, q, [this] { set_state(Connected); });
    QObject::connect(&socket, &QSslSocket::readyRead, q, [this] { on_ready_read(); });
    QObject::connect(&socket, &QSslSocket::stateChanged, q,
                     [this](QAbstractSocket::SocketState s) { on_socket_state(s); });
    QObject::connect(&socket, &QSslSocket::errorOccurred, q, [this](QAbstractSocket::SocketError error) {
        qInfo("Twitch IRC socket error: %s (%i)", qUtf8Printable(socket.errorString()), int(error));
    });
    QObject::connect(&reconnect_timer, &QTimer::timeout, q, [this] {
        ++attempts;
        open();
    });
    QObject::connect(&ping_timer, &QTimer::timeout, q, [this] { on_ping_due(); });
    // A peer that no longer answers cannot take a polite close either.
    QObject::connect(&pong_timer, &QTimer::timeout, q, [this] { socket.abort(); });
    QObject::connect(&chat_timer, &QTimer::timeout, q, [this] { write_chat(); });
    // A server that takes the connection but never finishes the welcome is left like a lost one.
    QObject::connect(&login_timer, &QTimer::timeout, q, [this] {
        qWarning("Twitch IRC login took longer than %g s, reconnecting", login_timer.interval() / 1000.0);
        socket.abort();
        if (state != Connecting || !reconnect_timer.isActive())
            on_lost();
    });
}

void IrcClient::Impl::set_state(int new_state)
{
    if (state == new_state)
        return;
    state = new_state;
    emit q->state_changed();
}

void IrcClient::Impl::open()
{
    qInfo("Twitch IRC socket is connecting...");
    set_state(Connecting);
    login_timer.start();
    socket.connectToHostEncrypted(service.host, service.port, QIODevice::ReadWrite,
                                  QAbstractSocket::AnyIPProtocol);
}

void IrcClient::Impl::write_line(QByteArrayView line)
{
    qInfo("Twitch IRC < %s", loggable(line).constData());
    socket.write(line.data(), line.size());
    socket.write("\r\n", 2);
}

void IrcClient::Impl::write_chat()
{
    if (state != Ready)
        return;
    const qint64 now = clock.elapsed();
    for (const QByteArray& line : pacer.take_ready(now))
        write_line(line);
    const qint64 wait = pacer.wait(now);
    if (wait >= 0 && !chat_timer.isActive()) {
        qInfo("Twitch IRC send limit reached, chat lines wait (%lli held, next in %lli ms)",
              qlonglong(pacer.held()), qlonglong(wait));
        chat_timer.start(int(wait));
    }
}

void IrcClient::Impl::on_ready_read()
{
    framer.append(socket.readAll());
    QByteArrayView line;
    // Dispatching may close the socket, which empties the framer and ends the loop.
    while (framer.next(line))
        dispatch(line);
    if (framer.overflowing()) {
        qWarning("Twitch IRC received a line longer than %lli bytes, reconnecting", qlonglong(max_line));
        framer.clear();
        socket.abort();
    }
}

void IrcClient::Impl::on_socket_state(QAbstractSocket::SocketState socket_state)
{
    if (socket_state == QAbstractSocket::UnconnectedState)
        on_lost();
}

void IrcClient::Impl::on_lost()
{
    if (closing) {
        qInfo("Twitch IRC socket closed.");
        return;
    }
    ping_timer.stop();
    pong_timer.stop();
    chat_timer.stop();
    login_timer.stop();
    // A line cut off by this connection must not run into the first line of the next.
    framer.clear();
    if (stopped) {
        set_state(Disconnected);
        return;
    }
    qInfo("Twitch IRC socket disconnected, reconnecting...");
    set_state(Connecting);
    reconnect_timer.start(reconnect_delay_ms(attempts));
}

void IrcClient::Impl::on_ping_due()
{
    write_line("PING :" + service.server_name);
    // An unanswered ping is not forgiven by the next one.
    if (!pong_timer.isActive())
        pong_timer.start();
}

IrcClient::IrcClient(ChatService service, IrcClientOptions options, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, std::move(service), std::move(options)))
{
}

IrcClient::~IrcClient()
{
    d_->closing = true;
    d_->socket.abort();
    d_->socket.disconnect();
}

int IrcClient::state() const
{
    return d_->state;
}

void IrcClient::connect_to_server()
{
    d_->stopped = false;
    d_->reconnect_timer.stop();
    d_->attempts = 0;
    d_->open();
}

void IrcClient::disconnect_from_server()
{
    qInfo("Twitch IRC socket closed, not reconnecting.");
    d_->stopped = true;
    d_->reconnect_timer.stop();
    d_->socket.abort();
    // An idle socket reports no change: the state is set here too.
    d_->on_lost();
}

void IrcClient::send(const IrcMessage& message)
{
    const QByteArray line = message.serialise();
    if (message.command() == "PRIVMSG") {
        d_->pacer.push(line);
        d_->write_chat();
    } else if (d_->state == Ready) {
        d_->write_line(line);
    } else {
        d_->outgoing << line;
    }
}

void IrcClient::send_raw(QByteArrayView line)
{
    d_->write_line(line_safe(line));
}

} // namespace twitch
