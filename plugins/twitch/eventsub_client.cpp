/*
 * Runs the EventSub WebSocket session behind EventSubClient. start_or_stop opens a socket when a
 * node wants events and the account is linked and known. on_welcome records the session and
 * subscribes, and on_text restarts the keep-alive wait and dispatches each message. lost tears
 * everything down and arms reconnect_timer with a delay taken from attempts. A reconnect message
 * opens a second socket held in next, which replaces socket only once it is welcomed. Whenever a
 * session goes, session_id and every subscription id are cleared together.
 */
#include "eventsub_client_p.h"

#include "auth.h"
#include "eventsub_close_codes.h"
#include "reconnect_delay.h"
#include "twitch_user.h"

namespace twitch {

namespace {

constexpr qint64 max_message = 1024 * 1024;
// Before the first message (the welcome) and beyond each keep-alive time.
constexpr int welcome_limit_ms = 30000;
// Added to every keep-alive time: a 10 s keep-alive from the welcome gives a 15 s wait.
constexpr int keepalive_slack_ms = 5000;

} // namespace

EventSubClient::Impl::Impl(EventSubClient* q, luma::plugins::Auth& auth, User& user, ServiceSource service)
    : q(q), auth(auth), user(user), service(std::move(service))
{
    keepalive_timer.setSingleShot(true);
    next_timer.setSingleShot(true);
    // The time a reconnect URL has to send its welcome.
    next_timer.setInterval(welcome_limit_ms);
    reconnect_timer.setSingleShot(true);
    QObject::connect(&keepalive_timer, &QTimer::timeout, q, [this] {
        qWarning("Twitch EventSub: no message within %g s, reconnecting", keepalive_timer.interval() / 1000.0);
        lost();
    });
    QObject::connect(&next_timer, &QTimer::timeout, q, [this] {
        qWarning("Twitch EventSub: the reconnect URL sent no welcome, connecting afresh");
        lost();
    });
    QObject::connect(&reconnect_timer, &QTimer::timeout, q, [this] {
        // attempts counts tries since the last welcome and is passed to reconnect_delay_ms on the
        // next loss.
        ++attempts;
        start_or_stop();
    });
}

EventSubClient::Impl::~Impl()
{
    // Sockets are created without a Qt parent, so they must be discarded here.
    discard(next);
    discard(socket);
}

bool EventSubClient::Impl::wanted() const
{
    // True while any type has a node, even one whose subscription was revoked.
    for (const auto& [type, subscription] : subscriptions)
        if (subscription.users > 0)
            return true;
    return false;
}

void EventSubClient::Impl::set_state(int new_state)
{
    if (state == new_state)
        return;
    state = new_state;
    emit q->state_changed();
}

void EventSubClient::Impl::follow_account()
{
    // Only unlinking is acted on here. Other auth states leave the session to close and reconnect
    // on its own.
    QObject::connect(&auth, &luma::plugins::Auth::state_changed, q, [this] {
        if (auth.state() == luma::plugins::Auth::NotLinked)
            start_or_stop();
    });
    // Another account (or the first one known): its events come on a session of its own.
    QObject::connect(&user, &User::user_id_changed, q, [this] {
        discard(next);
        discard(socket);
        session_id.clear();
        for (auto& [type, subscription] : subscriptions)
            subscription.id.clear();
        // The count starts over for the new account. If a back-off is running, start_or_stop waits
        // for it to end.
        attempts = 0;
        start_or_stop();
    });
}

// Connects when the account is linked and known and a node wants events; closes otherwise.
void EventSubClient::Impl::start_or_stop()
{
    const bool run = wanted() && user.known() && auth.state() != luma::plugins::Auth::NotLinked;
    if (!run) {
        reconnect_timer.stop();
        keepalive_timer.stop();
        next_timer.stop();
        if (socket)
            qInfo("Twitch EventSub: closing, no node needs events");
        discard(next);
        discard(socket);
        session_id.clear();
        for (auto& [type, subscription] : subscriptions)
            subscription.id.clear();
        set_state(Disconnected);
        return;
    }
    // Already open, or waiting out a back-off whose timer calls back here.
    if (socket || reconnect_timer.isActive())
        return;
    socket = open(QUrl(service().eventsub));
    // Until the welcome, this timer guards it: no message within 30 s counts as a loss.
    keepalive_timer.start(welcome_limit_ms);
    set_state(Connecting);
}

QWebSocket* EventSubClient::Impl::open(const QUrl& url)
{
    qInfo("Twitch EventSub: connecting to %s", qUtf8Printable(url.toString(QUrl::RemoveQuery)));
    auto* opened = new QWebSocket();
    opened->setMaxAllowedIncomingFrameSize(max_message);
    opened->setMaxAllowedIncomingMessageSize(max_message);
    // Handlers capture the socket so messages from next and from socket can be told apart. All use
    // q as context, so discard's disconnect(q) silences them together.
    QObject::connect(opened, &QWebSocket::textMessageReceived, q,
                     [this, opened](const QString& text) { on_text(opened, text); });
    QObject::connect(opened, &QWebSocket::binaryMessageReceived, q,
                     [this] { log_once("a binary message, which Twitch never sends; ignored"); });
    // Covers both a server close and a failed connect. discard disconnects first, so its own abort
    // never reaches on_closed.
    QObject::connect(opened, &QWebSocket::stateChanged, q, [this, opened](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::UnconnectedState)
            on_closed(opened);
    });
    opened->open(url);
    return opened;
}

// Closes a socket without hearing from it again; it goes once control is back in the loop.
void EventSubClient::Impl::discard(QWebSocket*& closing)
{
    if (!closing)
        return;
    // Disconnecting before abort keeps on_closed from running for a dropped socket. deleteLater
    // allows this to run inside one of the socket's own signals.
    closing->disconnect(q);
    closing->abort();
    closing->deleteLater();
    closing = nullptr;
}

void EventSubClient::Impl::on_text(QWebSocket* from, const QString& text)
{
    // Any message on the live, welcomed socket restarts the keep-alive wait. Before the welcome,
    // the 30 s welcome wait keeps running.
    if (from == socket && !session_id.isEmpty())
        keepalive_timer.start(keepalive_ms);
    const auto parsed = parse_eventsub_message(text.toUtf8());
    if (const auto* error = std::get_if<EventSubParseError>(&parsed)) {
        log_once("a message it cannot read (" + error->reason + "); ignored");
        return;
    }
    const EventSubMessage& message = std::get<EventSubMessage>(parsed);
    using Type = EventSubMessage::Type;
    switch (message.type) {
    case Type::welcome: on_welcome(from, message); break;
    case Type::keepalive: break;
    case Type::notification: on_notification(message); break;
    case Type::revocation: on_revocation(message); break;
    case Type::reconnect:
        // Only the live socket may ask, and only one reconnect runs at a time. next_timer gives
        // the new URL welcome_limit_ms to send its welcome.
        if (from != socket || next)
            break;
        qInfo("Twitch EventSub: the server asks to reconnect");
        next = open(message.reconnect_url);
        next_timer.start();
        break;
    case Type::unknown:
        log_once("a message of unknown type \"" + message.type_name + "\"; ignored");
        break;
    }
}

void EventSubClient::Impl::on_welcome(QWebSocket* from, const EventSubMessage& message)
{
    // A keepalive_seconds of 10 gives 15000 ms; 0 gives 30000 + 5000 = 35000 ms.
    keepalive_ms = (message.keepalive_seconds > 0 ? message.keepalive_seconds * 1000 : welcome_limit_ms)
                   + keepalive_slack_ms;
    attempts = 0;
    if (from == next) {
        // The subscriptions moved with the session: only the old socket goes.
        qInfo("Twitch EventSub: reconnected, session %s", message.session_id.constData());
        next_timer.stop();
        discard(socket);
        socket = std::exchange(next, nullptr);
        session_id = message.session_id;
        keepalive_timer.start(keepalive_ms);
        return;
    }
    // A welcome from a stale socket, or a second welcome on the live one, is ignored.
    if (from != socket || !session_id.isEmpty())
        return;
    qInfo("Twitch EventSub: connected, session %s", message.session_id.constData());
    session_id = message.session_id;
    keepalive_timer.start(keepalive_ms);
    set_state(Connected);
    subscribe_all();
}

void EventSubClient::Impl::on_notification(const EventSubMessage& message)
{
    switch (filter.take(message.id, message.sent, clock())) {
    case DeliveryFilter::repeated:
        qInfo("Twitch EventSub: dropped message %s, delivered before", message.id.constData());
        return;
    case DeliveryFilter::stale:
        qInfo("Twitch EventSub: dropped message %s, sent more than 10 minutes ago", message.id.constData());
        return;
    case DeliveryFilter::fresh: break;
    }
    const auto found = subscriptions.find(message.subscription_type);
    // An entry stays in the map after its last node leaves, so users == 0 also covers those types.
    if (found == subscriptions.end() || found->second.users == 0) {
        log_once("a notification of " + message.subscription_type + ", which no node asked for; ignored");
        return;
    }
    emit q->notified(message.subscription_type, message.event);
}

void EventSubClient::Impl::on_revocation(const EventSubMessage& message)
{
    qWarning("Twitch EventSub: Twitch revoked the subscription to %s: %s",
             message.subscription_type.constData(), message.subscription_status.constData());
    const auto found = subscriptions.find(message.subscription_type);
    if (found == subscriptions.end())
        return;
    // With the id cleared, the next first want of this type creates it again on the live session.
    found->second.id.clear();
    set_trouble(found->second, message.subscription_status);
}

void EventSubClient::Impl::on_closed(QWebSocket* closed)
{
    const int code = int(closed->closeCode());
    const QString reason = closed->closeReason();
    // A failed reconnect target gives up the live session as well; lost discards both.
    if (closed == next) {
        qWarning("Twitch EventSub: the reconnect socket closed (%i %s), connecting afresh", code,
                 qUtf8Printable(reason));
        lost();
        return;
    }
    // Any other socket is already discarded.
    if (closed != socket)
        return;
    // The rule only sets how loudly the close is logged; every close ends in lost.
    const CloseRule& rule = close_rule(code);
    if (rule.action == CloseRule::reconnect_our_fault)
        qCritical("Twitch EventSub: the server closed the connection (%i, %s), a fault of this client: %s",
                  code, rule.meaning, qUtf8Printable(reason));
    else
        qWarning("Twitch EventSub: the server closed the connection (%i, %s) %s", code, rule.meaning,
                 qUtf8Printable(reason));
    lost();
}

// The session ended: its subscriptions with it. A new one follows after the back-off.
void EventSubClient::Impl::lost()
{
    keepalive_timer.stop();
    next_timer.stop();
    discard(next);
    discard(socket);
    session_id.clear();
    for (auto& [type, subscription] : subscriptions)
        subscription.id.clear();
    // When nothing is wanted, start_or_stop settles to Disconnected instead of waiting out a
    // back-off.
    if (!wanted()) {
        start_or_stop();
        return;
    }
    set_state(Connecting);
    // The state stays Connecting through the back-off.
    reconnect_timer.start(reconnect_delay_ms(attempts));
}

void EventSubClient::Impl::log_once(const QByteArray& text)
{
    // Each distinct text is logged once. The set keeps every text for the client's whole life.
    if (logged.contains(text))
        return;
    logged.insert(text);
    qWarning("Twitch EventSub: received %s", text.constData());
}

EventSubClient::EventSubClient(luma::plugins::Auth& auth, User& user, ServiceSource service, QObject* parent)
    : QObject(parent), d_(std::make_unique<Impl>(this, auth, user, std::move(service)))
{
    // Runs after d_ is built, because the connected lambdas use the Impl.
    d_->follow_account();
}

EventSubClient::~EventSubClient() = default;

int EventSubClient::state() const
{
    return d_->state;
}

void EventSubClient::set_clock(Clock clock)
{
    d_->clock = std::move(clock);
}

void EventSubClient::want(const QByteArray& type)
{
    Impl::Subscription& subscription = d_->subscriptions[type];
    // Only the first node of a type does any work; later ones are just counted.
    if (++subscription.users > 1)
        return;
    d_->set_trouble(subscription, {});
    // A subscription still being made, or kept while its last node was away, serves again.
    if (!d_->session_id.isEmpty() && !subscription.creating && subscription.id.isEmpty())
        d_->create(type);
    // May open the first connection, whose welcome then subscribes every wanted type.
    d_->start_or_stop();
}

void EventSubClient::unwant(const QByteArray& type)
{
    const auto found = d_->subscriptions.find(type);
    // An unwant without a matching want is ignored, so the count never goes below zero.
    if (found == d_->subscriptions.end() || found->second.users == 0 || --found->second.users > 0)
        return;
    // The entry stays in the map with zero nodes.
    d_->remove(found->second);
    d_->set_trouble(found->second, {});
    d_->start_or_stop();
}

void EventSubClient::unsubscribe_all()
{
    // Every entry is passed to remove, whatever its node count.
    for (auto& [type, subscription] : d_->subscriptions)
        d_->remove(subscription);
}

QList<std::pair<QByteArray, QByteArray>> EventSubClient::troubles() const
{
    QList<std::pair<QByteArray, QByteArray>> found;
    for (const auto& [type, subscription] : d_->subscriptions)
        if (!subscription.trouble.isEmpty())
            found.append({type, subscription.trouble});
    return found;
}

} // namespace twitch
