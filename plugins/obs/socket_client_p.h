// SocketClient::Impl: the state behind SocketClient. Main thread.
//
// Why a fresh QWebSocket per attempt: a socket that is still closing would otherwise report
// its disconnect into the next attempt and start a second reconnect.
#pragma once

#include "socket_client.h"

#include <QHash>
#include <QJsonArray>
#include <QTimer>
#include <QWebSocket>

namespace obs {

class SocketClient::Impl : public QObject {
    Q_OBJECT
public:
    explicit Impl(SocketClient& client);
    ~Impl() override;

    void connect_socket();
    void set_state(int state);
    void set_closed_by_obs(bool closed);
    void set_failure(int code, const QString& text);
    void authenticate();
    void identify(const QJsonValue& authentication);
    void send(int op, const QJsonObject& data);
    void flush();

    void on_text(const QString& text);
    void on_hello(const QJsonObject& data);
    void on_identified();
    void on_response(const QJsonObject& response);
    void on_disconnected();
    void request_scene_items(const QByteArrayList& scenes);
    void queue(const QJsonObject& request, const QByteArray& tag, qint64 deadline);
    // Drops the queued actions whose wait for OBS is over, each with a log line.
    void drop_stale_actions();
    // Runs the action timer until the first queued action's wait is over.
    void arm_action_timer();

    struct InFlight {
        QJsonObject request;
        QByteArray tag;
        qint64 deadline = -1; // actions: when their wait for OBS ends on the clock
    };

    SocketClient& q;
    int state = NoUrl;
    bool closed_by_obs = false;
    bool authentication_required = false;
    bool closing = false;
    int failure_code = -1;
    QString failure;
    QByteArray url;
    QByteArray challenge;
    QByteArray salt;
    QByteArray password;
    std::unique_ptr<QWebSocket, void (*)(QWebSocket*)> socket{nullptr, nullptr};
    ObsModel model;
    QTimer reconnect_timer;
    QTimer flush_timer;
    QTimer action_timer;
    Clock clock;
    QJsonArray pending;
    QHash<QString, InFlight> in_flight;
};

} // namespace obs
