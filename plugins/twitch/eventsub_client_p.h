// The state of twitch::EventSubClient: its sockets, timers, subscriptions and the filter of
// repeated messages. Main thread.
#pragma once

#include "eventsub_client.h"
#include "eventsub_delivery.h"
#include "eventsub_message.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWebSocket>

#include <map>

namespace luma::plugins {
class AuthResponse;
}

namespace twitch {

class EventSubClient::Impl {
public:
    struct Subscription {
        int users = 0;
        QByteArray id; // Twitch's, once created on this session
        QPointer<luma::plugins::AuthResponse> creating;
        QByteArray trouble; // why Twitch revoked or refused it; empty when none
    };

    Impl(EventSubClient* q, luma::plugins::Auth& auth, User& user, ServiceSource service);
    ~Impl();

    // eventsub_client.cpp: the sockets
    bool wanted() const;
    void set_state(int state);
    void follow_account();
    void start_or_stop();
    QWebSocket* open(const QUrl& url);
    void discard(QWebSocket*& socket);
    void on_text(QWebSocket* socket, const QString& text);
    void on_welcome(QWebSocket* socket, const EventSubMessage& message);
    void on_notification(const EventSubMessage& message);
    void on_revocation(const EventSubMessage& message);
    void on_closed(QWebSocket* socket);
    void lost();
    void log_once(const QByteArray& text);

    // eventsub_subscriptions.cpp: the Helix calls
    void subscribe_all();
    void create(const QByteArray& type);
    void remove(Subscription& subscription);
    void set_trouble(Subscription& subscription, const QByteArray& trouble);

    EventSubClient* q;
    luma::plugins::Auth& auth;
    User& user;
    ServiceSource service;
    Clock clock = [] { return QDateTime::currentDateTimeUtc(); };
    int state = Disconnected;
    QWebSocket* socket = nullptr; // the session's
    QWebSocket* next = nullptr;   // opened for a session_reconnect, until its welcome
    QByteArray session_id;
    int keepalive_ms = 0;
    QTimer keepalive_timer; // also limits the wait for the first welcome
    QTimer next_timer;      // limits the wait for the reconnect socket's welcome
    QTimer reconnect_timer;
    int attempts = 0;
    DeliveryFilter filter;
    QSet<QByteArray> logged;
    std::map<QByteArray, Subscription> subscriptions;
};

} // namespace twitch
