// SocketClient: one connection to OBS's websocket server (obs-websocket 5, RPC version 1),
// its handshake and authentication, the request queue and the ObsModel it keeps up to date.
// Main thread. Owns its socket, timers and model.
//
// Signals:
// - state_changed(state): after every change of state() (see State);
// - closed_by_obs_changed(closed): after OBS's user ended this session (true) and after a
//   new URL or password lifted that (false);
// - password_rejected: OBS refused the password; the client dropped it and waits in
//   NeedsPassword for a new one (its owner drops its stored copy too);
// - failure_changed: after an attempt to connect failed, and after a connection succeeded.
//
// Requests are queued and sent together one event-loop pass later (several as one batch),
// and only while identified; until then they wait. The client's own requests wait for as
// long as it takes; a request made for a user's action (request_action and the helpers)
// waits at most action_wait_ms for OBS, then is dropped with a log line, so that a "Start
// streaming" pressed while OBS was closed does not start the stream when OBS appears.
#pragma once

#include "obs_model.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>

namespace obs {

class SocketClient : public QObject {
    Q_OBJECT
public:
    enum State : int {
        NoUrl = 0,
        Connecting = 1,   // or waiting to reconnect
        NeedsPassword = 2, // OBS demands authentication and no password is known
        Identifying = 3,
        Identified = 4,   // requests flow
        InvalidUrl = 5,   // the URL is no websocket address: no connecting until a new one
        UnsupportedProtocol = 6, // OBS refused RPC version 1: no reconnecting until new settings
    };

    static constexpr int action_wait_ms = 5000;
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;

    explicit SocketClient(QObject* parent = nullptr);
    ~SocketClient() override;

    int state() const;
    // True after OBS's user ended this session: no reconnecting until a URL or password is
    // set again.
    bool is_closed_by_obs() const;
    // Why the last attempt to connect failed, in Qt's words ("Connection refused"); empty
    // once a connection opened. The error code tells refusals from the rest.
    QString failure() const;
    int failure_code() const;
    // The pause before the next attempt after a failed one, in seconds.
    static int retry_seconds();
    // True while the connected server asked for authentication.
    bool is_authentication_required() const;
    const QByteArray& url() const;
    const QByteArray& password() const;
    ObsModel& model();

    // An address as websocket_url() reads it. A new URL reconnects; an empty one
    // disconnects; one that is no address leaves the client in InvalidUrl.
    void set_url(const QByteArray& url);
    // Authenticates at once when OBS is waiting for a password.
    void set_password(const QByteArray& password);

    // Queues a request; tag comes back with its answer (GetSceneItemList: the scene name).
    void request(const QString& type, const QJsonObject& data = {}, const QByteArray& tag = {});
    // Queues a request made for a user's action: dropped when OBS is not connected within
    // action_wait_ms.
    void request_action(const QString& type, const QJsonObject& data = {});
    void set_current_program_scene(const QByteArray& scene);
    void set_input_mute(const QByteArray& input, bool muted);
    void set_scene_item_enabled(const QByteArray& scene, int scene_item_id, bool enabled);
    void trigger_media_input_action(const QByteArray& input, const QString& action);

    // For tests: the clock that action waits are measured on (a steady clock by default).
    void set_clock(Clock clock);

    class Impl;

signals:
    void state_changed(int state);
    void closed_by_obs_changed(bool closed);
    void password_rejected();
    void failure_changed();

private:
    std::unique_ptr<Impl> d;
};

} // namespace obs
