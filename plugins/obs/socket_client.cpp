/*
 * Keeps one websocket connection to obs-websocket and the model it feeds. connect_socket opens the
 * socket; OBS's Hello leads to identify, with a hashed password when OBS sends a challenge, and
 * once identified the client asks for scenes, inputs and output status. Requests go through queue
 * into pending and in_flight, and flush sends them on a zero-delay timer. Each response or event
 * is applied to the model, which may ask for scene items in turn. Disconnects keep queued requests
 * and drop sent ones, then reconnect or wait depending on OBS's close code; action deadlines run
 * only while not identified.
 */
#include "socket_client_p.h"

#include "address.h"
#include "model_updates.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <chrono>

namespace obs {

namespace {

// Close codes of obs-websocket.
constexpr int authentication_failed = 4009;
constexpr int unsupported_rpc_version = 4010;
constexpr int session_invalidated = 4011;
// RequestStatus: OBS is not ready (a scene collection is loading, or OBS is closing).
constexpr int not_ready = 207;
// After a not-ready answer, the same request is sent again once this delay has passed.
constexpr int not_ready_retry_ms = 1000;
// Pause between a dropped connection and the next attempt; retry_seconds reports it as 2.
constexpr int reconnect_ms = 2000;
// Config, Scenes, Inputs, Outputs and SceneItems.
constexpr int event_subscriptions = 206;

// The obs-websocket authentication hash: authenticate applies it to password plus salt, then to
// that secret plus challenge.
QByteArray sha256_base64(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64();
}

// The default clock for action deadlines. A steady clock does not jump with wall time; set_clock
// can replace it.
qint64 steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The socket's deleter. Its signals are cut first, so close() cannot reach on_disconnected, and
// deleteLater defers deletion past any handler still running.
void delete_socket(QWebSocket* socket)
{
    socket->disconnect();
    socket->close();
    socket->deleteLater();
}

// Each request gets a fresh UUID as requestId, which keys in_flight and matches the answer.
QJsonObject new_request(const QString& type, const QJsonObject& data)
{
    return {{"requestType", type},
            {"requestId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {"requestData", data}};
}

} // namespace

// All three timers are single-shot. flush_timer has a zero interval, so requests queued in one
// event loop turn leave together on the next.
SocketClient::Impl::Impl(SocketClient& client) : q(client), clock(steady_ms)
{
    action_timer.setSingleShot(true);
    connect(&action_timer, &QTimer::timeout, this, &Impl::drop_stale_actions);
    reconnect_timer.setSingleShot(true);
    reconnect_timer.setInterval(reconnect_ms);
    connect(&reconnect_timer, &QTimer::timeout, this, &Impl::connect_socket);
    flush_timer.setSingleShot(true);
    flush_timer.setInterval(0);
    connect(&flush_timer, &QTimer::timeout, this, &Impl::flush);
}

SocketClient::Impl::~Impl()
{
    // Set first so that on_disconnected, if it still runs during teardown, returns before changing
    // state or reconnecting.
    closing = true;
}

void SocketClient::Impl::connect_socket()
{
    qInfo("OBS socket is connecting to %s...", url.constData());
    set_state(Connecting);
    // Assigning socket destroys any previous socket through delete_socket, so the old connection's
    // disconnect never reaches on_disconnected.
    socket = {new QWebSocket, &delete_socket};
    QWebSocket* s = socket.get();
    connect(s, &QWebSocket::connected, this, [this] {
        qInfo("OBS socket connected, waiting for hello");
        // A completed connect clears any failure left over from earlier attempts.
        set_failure(-1, {});
    });
    connect(s, &QWebSocket::textMessageReceived, this, &Impl::on_text);
    connect(s, &QWebSocket::disconnected, this, &Impl::on_disconnected);
    // Qt 6.4 names this signal error(). A refused connection (code 0) is OBS not running,
    // which the reconnect loop meets every two seconds: not worth a warning each time.
    connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [s](QAbstractSocket::SocketError error) {
                if (error != QAbstractSocket::ConnectionRefusedError)
                    qWarning("OBS socket error: %s (%i)", qUtf8Printable(s->errorString()), int(error));
            });
    s->open(websocket_url(url));
}

void SocketClient::Impl::set_state(int new_state)
{
    // Repeating the current state emits nothing. Every real change stops or re-arms action_timer,
    // because deadlines run only while not Identified.
    if (state == new_state)
        return;
    state = new_state;
    if (state == Identified)
        action_timer.stop();
    else
        arm_action_timer();
    emit q.state_changed(state);
}

void SocketClient::Impl::set_closed_by_obs(bool closed)
{
    if (closed_by_obs == closed)
        return;
    closed_by_obs = closed;
    emit q.closed_by_obs_changed(closed);
}

void SocketClient::Impl::set_failure(int code, const QString& text)
{
    if (failure_code == code && failure == text)
        return;
    failure_code = code;
    failure = text;
    emit q.failure_changed();
}

void SocketClient::Impl::authenticate()
{
    set_state(Identifying);
    const QByteArray secret = sha256_base64(password + salt);
    identify(QString::fromLatin1(sha256_base64(secret + challenge)));
}

// An undefined value leaves the authentication field out, for a server that sent no challenge.
void SocketClient::Impl::identify(const QJsonValue& authentication)
{
    QJsonObject data{{"rpcVersion", 1}, {"eventSubscriptions", event_subscriptions}};
    if (!authentication.isUndefined())
        data.insert("authentication", authentication);
    send(1, data);
}

void SocketClient::Impl::send(int op, const QJsonObject& data)
{
    // Before Identified only op 1, the identify message, may go out; anything else, or a send
    // without a socket, is dropped here. Requests therefore stay in pending until flush runs after
    // identification.
    if (!socket || (state != Identified && op != 1))
        return;
    socket->sendTextMessage(compact({{"op", op}, {"d", data}}));
}

void SocketClient::Impl::flush()
{
    // The interval is reset because a not-ready retry starts this timer at 1000 ms.
    flush_timer.setInterval(0);
    // Requests wait for the next identification rather than being dropped.
    if (pending.isEmpty() || state != Identified)
        return;
    // One request goes out as a single request message (op 6), more as one batch (op 8) whose
    // results arrive as op 9. Sent requests stay in in_flight until answered.
    if (pending.size() == 1) {
        qInfo("OBS flushing 1 request");
        send(6, pending.first().toObject());
    } else {
        qInfo("OBS flushing %i requests", int(pending.size()));
        send(8, QJsonObject{{"requestId", ""}, {"requests", pending}});
    }
    pending = {};
}

void SocketClient::Impl::on_text(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("OBS: ignoring a message that is not JSON (%s): %s",
                 qUtf8Printable(error.errorString()), qUtf8Printable(text.left(200)));
        return;
    }
    if (!document.isObject()) {
        qWarning("OBS: ignoring a message that is not a JSON object: %s", qUtf8Printable(text.left(200)));
        return;
    }
    const QJsonObject message = document.object();
    const QJsonObject data = message.value("d").toObject();
    // Unknown op codes are ignored. Events and responses return the names of scenes whose item
    // lists must be requested next.
    switch (message.value("op").toInt(-1)) {
    case 0:
        on_hello(data);
        break;
    case 2:
        on_identified();
        break;
    case 5:
        request_scene_items(
            apply_event(model, data.value("eventType").toString(), data.value("eventData").toObject()));
        break;
    case 7:
        on_response(data);
        break;
    case 9:
        for (const QJsonValue& result : data.value("results").toArray())
            on_response(result.toObject());
        break;
    default:
        break;
    }
}

void SocketClient::Impl::on_hello(const QJsonObject& data)
{
    qInfo("OBS: Authenticating with websocket %s, RPC version %i",
          qUtf8Printable(data.value("obsWebSocketVersion").toString()),
          data.value("rpcVersion").toInt());
    // Without an authentication object the server is open, so the client identifies at once.
    if (!data.contains("authentication")) {
        set_state(Identifying);
        identify(QJsonValue::Undefined);
        return;
    }
    const QJsonObject authentication = data.value("authentication").toObject();
    // Preferences reads this flag to decide whether the password is kept on disk. Without a
    // password, challenge and salt stay stored, so set_password can answer on this same
    // connection.
    authentication_required = true;
    challenge = authentication.value("challenge").toString().toUtf8();
    salt = authentication.value("salt").toString().toUtf8();
    if (password.isEmpty())
        set_state(NeedsPassword);
    else
        authenticate();
}

void SocketClient::Impl::on_identified()
{
    qInfo("OBS: Finished connecting.");
    // Challenge and salt are used up once identified.
    challenge.clear();
    salt.clear();
    // Stale actions are dropped before the state becomes Identified, because action_timer stops
    // then.
    drop_stale_actions();
    set_state(Identified);
    if (!flush_timer.isActive())
        flush_timer.start();
    // These requests are queued while flush_timer is already running, so they join the same batch
    // as the requests that waited.
    for (const char* type : {"GetSceneList", "GetInputList", "GetStreamStatus", "GetRecordStatus"})
        q.request(QString::fromLatin1(type));
}

void SocketClient::Impl::on_response(const QJsonObject& response)
{
    const QString type = response.value("requestType").toString();
    const QString id = response.value("requestId").toString();
    const auto found = in_flight.find(id);
    // An answer whose id is not in in_flight is logged and ignored.
    if (found == in_flight.end()) {
        qWarning("OBS: unknown request %s %s", qUtf8Printable(type), qUtf8Printable(id));
        return;
    }
    const QJsonObject status = response.value("requestStatus").toObject();
    if (status.value("result").toBool()) {
        const InFlight request = *found;
        in_flight.erase(found);
        // The request's tag goes with the data; for scene-item lists it is the scene name.
        request_scene_items(
            apply_response(model, type, response.value("responseData").toObject(), request.tag));
        return;
    }
    const int code = status.value("code").toInt();
    qWarning("OBS: request %s %s failed - %i %s", qUtf8Printable(type), qUtf8Printable(id), code,
             qUtf8Printable(status.value("comment").toString("no reason given")));
    // Any failure other than not-ready drops the request. A not-ready request goes back into
    // pending with the same id and stays in in_flight.
    if (code != not_ready) {
        in_flight.erase(found);
        return;
    }
    qInfo("OBS: waiting for %ims before sending further requests", not_ready_retry_ms);
    pending.append(found->request);
    // The timer has already fired for this answer's batch: start it again, or the retry
    // would wait for some unrelated request.
    flush_timer.start(not_ready_retry_ms);
}

void SocketClient::Impl::on_disconnected()
{
    qInfo("OBS socket disconnected!");
    const int code = socket->closeCode();
    const QString reason = socket->closeReason();
    // Normal and abnormal closes without a reason are expected, so they are not logged as OBS
    // closing the socket.
    if ((code != QWebSocketProtocol::CloseCodeNormal &&
         code != QWebSocketProtocol::CloseCodeAbnormalDisconnection) ||
        !reason.isEmpty())
        qWarning("OBS socket closed by OBS: %i %s", code, qUtf8Printable(reason));
    // Each connection announces anew whether it needs a password.
    authentication_required = false;
    // An attempt that never reached OBS tells why (the socket's error is known by now, its
    // signal may not have come).
    if (state == Connecting && socket->error() != QAbstractSocket::UnknownSocketError)
        set_failure(int(socket->error()), socket->errorString());
    // What went out on this connection will never be answered; queued requests wait for the
    // next one.
    QSet<QString> queued;
    for (const QJsonValue& request : std::as_const(pending))
        queued.insert(request.toObject().value("requestId").toString());
    // E.g. with A sent and B still queued, A leaves in_flight while B stays for the next flush.
    in_flight.removeIf([&](const auto& entry) { return !queued.contains(entry.key()); });
    // Drop the socket once its own signal handling is over.
    QWebSocket* old = socket.release();
    old->disconnect(this);
    old->deleteLater();
    if (closing)
        return;
    // The password is cleared and preferences is told, so it also forgets its stored copy.
    if (code == authentication_failed) {
        // Trying the same password again would only fail again: wait for a new one.
        password.clear();
        set_state(NeedsPassword);
        emit q.password_rejected();
        return;
    }
    if (code == unsupported_rpc_version) {
        // This OBS speaks another version of the protocol: retrying cannot help.
        set_state(UnsupportedProtocol);
        return;
    }
    // On session_invalidated there is no automatic reconnect: the client waits, marked closed by
    // OBS, until set_url with the same URL or set_password. Any other code retries after
    // reconnect_ms.
    set_state(Connecting);
    if (code == session_invalidated)
        set_closed_by_obs(true);
    else
        reconnect_timer.start();
}

void SocketClient::Impl::request_scene_items(const QByteArrayList& scenes)
{
    // Each scene gets a GetSceneItemList request tagged with its name, so the answer is applied to
    // that scene.
    for (const QByteArray& scene : scenes)
        q.request("GetSceneItemList", {{"sceneName", QString::fromUtf8(scene)}}, scene);
}

void SocketClient::Impl::queue(const QJsonObject& request, const QByteArray& tag, qint64 deadline)
{
    // While identified, the flush timer starts only if idle, so a running not-ready retry also
    // holds new requests. Otherwise requests wait, and only actions (deadline >= 0) arm
    // action_timer.
    in_flight.insert(request.value("requestId").toString(), {request, tag, deadline});
    pending.append(request);
    if (state == Identified) {
        if (!flush_timer.isActive())
            flush_timer.start();
    } else if (deadline >= 0 && !action_timer.isActive()) {
        arm_action_timer();
    }
}

void SocketClient::Impl::drop_stale_actions()
{
    const qint64 now = clock();
    QJsonArray kept;
    for (const QJsonValue& value : std::as_const(pending)) {
        const QJsonObject request = value.toObject();
        const QString id = request.value("requestId").toString();
        const qint64 deadline = in_flight.value(id).deadline;
        // Requests without a deadline (-1) are kept. E.g. an action queued at clock 1000 has
        // deadline 1000 + action_wait_ms and is removed from pending and in_flight by the first
        // run at or after that time.
        if (deadline < 0 || now < deadline) {
            kept.append(request);
            continue;
        }
        qWarning("OBS: dropped %s %s: OBS was not connected within %i s",
                 qUtf8Printable(request.value("requestType").toString()),
                 qUtf8Printable(compact(request.value("requestData").toObject())),
                 action_wait_ms / 1000);
        in_flight.remove(id);
    }
    pending = kept;
    arm_action_timer();
}

void SocketClient::Impl::arm_action_timer()
{
    // The earliest deadline among pending requests sets the timer, clamped to 0..action_wait_ms; a
    // deadline already past gives 0, so the timer fires on the next turn.
    qint64 first = -1;
    for (const QJsonValue& request : std::as_const(pending)) {
        const qint64 deadline = in_flight.value(request.toObject().value("requestId").toString()).deadline;
        if (deadline >= 0 && (first < 0 || deadline < first))
            first = deadline;
    }
    if (first < 0 || state == Identified)
        action_timer.stop();
    else
        action_timer.start(int(std::clamp<qint64>(first - clock(), 0, action_wait_ms)));
}

SocketClient::SocketClient(QObject* parent) : QObject(parent), d(std::make_unique<Impl>(*this)) {}

SocketClient::~SocketClient() = default;

int SocketClient::state() const { return d->state; }
bool SocketClient::is_closed_by_obs() const { return d->closed_by_obs; }
bool SocketClient::is_authentication_required() const { return d->authentication_required; }
QString SocketClient::failure() const { return d->failure; }
int SocketClient::failure_code() const { return d->failure_code; }
int SocketClient::retry_seconds() { return reconnect_ms / 1000; }
const QByteArray& SocketClient::url() const { return d->url; }
const QByteArray& SocketClient::password() const { return d->password; }
ObsModel& SocketClient::model() { return d->model; }

void SocketClient::set_url(const QByteArray& url)
{
    // The same URL again is a retry only after OBS ended the session or refused the protocol.
    if (url == d->url && !d->closed_by_obs && d->state != UnsupportedProtocol)
        return;
    d->url = url;
    d->reconnect_timer.stop();
    d->socket.reset();
    d->authentication_required = false;
    d->set_closed_by_obs(false);
    d->set_failure(-1, {});
    if (url.isEmpty()) {
        d->set_state(NoUrl);
    } else if (!websocket_url(url).isValid()) {
        qWarning("OBS: \"%s\" is not a websocket address such as ws://127.0.0.1:%i; not connecting",
                 url.constData(), default_port);
        d->set_state(InvalidUrl);
    } else {
        d->connect_socket();
    }
}

void SocketClient::set_password(const QByteArray& password)
{
    // The password is stored even without a URL, for the next connection.
    d->password = password;
    if (d->state == NoUrl)
        return;
    // After OBS ended the session, any call reconnects, whether the password changed or not.
    if (d->closed_by_obs) {
        d->set_closed_by_obs(false);
        d->connect_socket();
    } else if (d->state == NeedsPassword && !password.isEmpty()) {
        // OBS waits on this connection: answer its challenge. After refusing a password it
        // closed the connection: a fresh Hello brings a fresh challenge.
        if (d->socket && !d->challenge.isEmpty())
            d->authenticate();
        else
            d->connect_socket();
    }
}

void SocketClient::request(const QString& type, const QJsonObject& data, const QByteArray& tag)
{
    // Data requests never expire (-1), however long OBS stays unreachable.
    d->queue(new_request(type, data), tag, -1);
}

void SocketClient::request_action(const QString& type, const QJsonObject& data)
{
    // An action is dropped if OBS is not identified within action_wait_ms of this call.
    d->queue(new_request(type, data), {}, d->clock() + action_wait_ms);
}

void SocketClient::set_current_program_scene(const QByteArray& scene)
{
    request_action("SetCurrentProgramScene", {{"sceneName", QString::fromUtf8(scene)}});
}

void SocketClient::set_input_mute(const QByteArray& input, bool muted)
{
    request_action("SetInputMute", {{"inputName", QString::fromUtf8(input)}, {"inputMuted", muted}});
}

void SocketClient::set_scene_item_enabled(const QByteArray& scene, int scene_item_id, bool enabled)
{
    request_action("SetSceneItemEnabled", {{"sceneName", QString::fromUtf8(scene)},
                                           {"sceneItemId", scene_item_id},
                                           {"sceneItemEnabled", enabled}});
}

void SocketClient::trigger_media_input_action(const QByteArray& input, const QString& action)
{
    request_action("TriggerMediaInputAction",
                   {{"inputName", QString::fromUtf8(input)}, {"mediaAction", action}});
}

void SocketClient::set_clock(Clock clock)
{
    // Deadlines already queued keep the values taken from the previous clock.
    d->clock = std::move(clock);
}

} // namespace obs
