/*
 * Implements a WebSocket test server that speaks the obs-websocket 5 framing, where every frame is
 * a compact JSON object with "op" and "d". A new connection is sent Hello (op 0). An Identify (op
 * 1) is checked for RPC version and, with a password, for the challenge answer; the client then
 * joins identified_. After that, requests (op 6) and batches (op 8) are recorded and answered by
 * answer from the public state fields, with queued failures taking precedence. Scene helpers push
 * events (op 5) to identified clients only, while send_text and close_clients reach every
 * connected client.
 */
#include "obs_server.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QWebSocket>

namespace luma::test {

namespace {

QByteArray sha256_base64(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toBase64();
}

QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

ObsServer::ObsServer(const QString& password, quint16 port, const QHostAddress& address)
    : password_(password), server_("obs test server", QWebSocketServer::NonSecureMode)
{
    // is_listening tells tests whether this succeeded, for example when the port is already taken.
    server_.listen(address, port);
    connect(&server_, &QWebSocketServer::newConnection, this, &ObsServer::on_connection);
}

ObsServer::~ObsServer()
{
    for (QWebSocket* client : std::as_const(clients_)) {
        // Disconnecting from this first keeps abort's disconnected signal from running the removal
        // lambda, which would edit clients_ mid-loop and call deleteLater on a client deleted
        // right after.
        client->disconnect(this);
        client->abort();
        delete client;
    }
}

QByteArray ObsServer::url() const
{
    return "127.0.0.1:" + QByteArray::number(server_.serverPort());
}

QStringList ObsServer::request_types() const
{
    QStringList types;
    for (const QJsonObject& request : requests)
        types << request.value("requestType").toString();
    return types;
}

void ObsServer::fail_next(const QString& type, int code, int count)
{
    for (int i = 0; i < count; ++i)
        failures_.append({type, code});
}

void ObsServer::send_event(const QString& type, const QJsonObject& data)
{
    for (QWebSocket* client : std::as_const(identified_))
        send(client, 5, {{"eventType", type}, {"eventIntent", 1}, {"eventData", data}});
}

void ObsServer::send_text(const QString& text)
{
    for (QWebSocket* client : std::as_const(clients_))
        client->sendTextMessage(text);
}

void ObsServer::close_clients(int code, const QString& reason)
{
    for (QWebSocket* client : std::as_const(clients_))
        client->close(QWebSocketProtocol::CloseCode(code), reason);
}

void ObsServer::rename_scene(const QString& old_name, const QString& new_name)
{
    // scene returns nullptr for an unknown name, so old_name must name an existing scene.
    scene(old_name)->name = new_name;
    if (program_scene == old_name)
        program_scene = new_name;
    send_event("SceneNameChanged", {{"oldSceneName", old_name}, {"sceneName", new_name}});
}

void ObsServer::remove_scene(const QString& name)
{
    // Every scene with that name is removed, and the event is sent even when none matched.
    scenes.removeIf([&](const Scene& s) { return s.name == name; });
    send_event("SceneRemoved", {{"sceneName", name}, {"isGroup", false}});
}

void ObsServer::create_scene(const QString& name)
{
    // The new scene goes last, so GetSceneList gives it the highest sceneIndex.
    scenes.append({name, {}});
    send_event("SceneCreated", {{"sceneName", name}, {"isGroup", false}});
}

void ObsServer::on_connection()
{
    while (QWebSocket* client = server_.nextPendingConnection()) {
        clients_.append(client);
        connect(client, &QWebSocket::textMessageReceived, this,
                [this, client](const QString& text) { on_message(client, text); });
        connect(client, &QWebSocket::disconnected, this, [this, client] {
            clients_.removeOne(client);
            identified_.removeOne(client);
            client->deleteLater();
        });
        // rpc_version is read when a client connects, so changing it affects only later Hellos.
        QJsonObject hello{{"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", rpc_version}};
        if (!password_.isEmpty()) {
            // A fresh challenge per connection, as OBS does.
            challenge_ = QString::fromLatin1(
                sha256_base64("challenge " + QByteArray::number(++challenge_count_)));
            hello.insert("authentication", QJsonObject{{"challenge", challenge_}, {"salt", salt_}});
        }
        send(client, 0, hello);
    }
}

void ObsServer::on_message(QWebSocket* client, const QString& text)
{
    const QJsonObject message = parse(text);
    const QJsonObject data = message.value("d").toObject();
    // A missing op reads as -1 and matches no branch; text that is not a JSON object parses to an
    // empty object.
    const int op = message.value("op").toInt(-1);
    if (op == 1) {
        on_identify(client, text, data);
        return;
    }
    // Anything but Identify from an unidentified client closes it with 4007 and is not recorded.
    if (!identified_.contains(client)) {
        client->close(QWebSocketProtocol::CloseCode(4007), "Not identified");
        return;
    }
    // Every message from an identified client is kept, but only ops 6 and 8 get replies.
    messages.append(data);
    if (op == 6) {
        requests.append(data);
        emit request_received(data);
        send(client, 7, answer(data));
    } else if (op == 8) {
        QJsonArray results;
        for (const QJsonValue& request : data.value("requests").toArray()) {
            requests.append(request.toObject());
            emit request_received(request.toObject());
            results.append(answer(request.toObject()));
        }
        // Batch results keep request order, and the batch's requestId is echoed.
        send(client, 9, {{"requestId", data.value("requestId")}, {"results", results}});
    }
}

void ObsServer::on_identify(QWebSocket* client, const QString& text, const QJsonObject& data)
{
    // The text is recorded before the checks, so refused Identify attempts appear too.
    identify_texts << text;
    if (data.value("rpcVersion").toInt() != rpc_version) {
        client->close(QWebSocketProtocol::CloseCode(4010), "RPC version not supported");
        return;
    }
    if (!password_.isEmpty()) {
        // The expected answer is base64 SHA-256 of password plus salt, then base64 SHA-256 of that
        // string plus the current challenge.
        const QByteArray secret = sha256_base64((password_ + salt_).toUtf8());
        const QByteArray expected = sha256_base64(secret + challenge_.toUtf8());
        if (data.value("authentication").toString().toUtf8() != expected) {
            client->close(QWebSocketProtocol::CloseCode(4009), "Authentication failed.");
            return;
        }
    }
    identified_.append(client);
    // negotiatedRpcVersion is sent as 1 whatever rpc_version holds.
    send(client, 2, {{"negotiatedRpcVersion", 1}});
    emit identified();
}

QJsonObject ObsServer::answer(const QJsonObject& request)
{
    const QString type = request.value("requestType").toString();
    const QJsonObject data = request.value("requestData").toObject();
    // The first queued failure of this type is consumed, so fail_next("GetSceneList", 600, 2)
    // fails two such requests before normal answers resume. Failures of other types stay queued.
    for (qsizetype i = 0; i < failures_.size(); ++i) {
        if (failures_[i].first == type) {
            const int code = failures_.takeAt(i).second;
            return {{"requestType", type},
                    {"requestId", request.value("requestId")},
                    {"requestStatus", QJsonObject{{"result", false}, {"code", code},
                                                  {"comment", "refused by the test"}}}};
        }
    }
    if (type == "GetSceneList") {
        QJsonArray list;
        // sceneIndex is the list position, 0 for the first scene.
        for (qsizetype i = 0; i < scenes.size(); ++i)
            list.append(QJsonObject{{"sceneName", scenes[i].name}, {"sceneIndex", int(i)}});
        return result(request, {{"currentProgramSceneName", program_scene},
                                {"currentPreviewSceneName", QJsonValue::Null},
                                {"scenes", list}});
    }
    if (type == "GetInputList") {
        QJsonArray list;
        for (const QString& input : std::as_const(inputs))
            list.append(QJsonObject{{"inputName", input}, {"inputKind", "color_source_v3"}});
        return result(request, {{"inputs", list}});
    }
    if (type == "GetSceneItemList") {
        QJsonArray list;
        if (const Scene* s = scene(data.value("sceneName").toString())) {
            for (const Item& item : s->items)
                list.append(QJsonObject{{"sourceName", item.source}, {"sceneItemId", item.id},
                                        {"sceneItemEnabled", item.enabled}});
        }
        return result(request, {{"sceneItems", list}});
    }
    if (type == "GetStreamStatus")
        return result(request, {{"outputActive", streaming}});
    if (type == "GetRecordStatus")
        return result(request, {{"outputActive", recording}});
    // Set requests change state and reply without responseData; unknown types also get an empty
    // success.
    if (type == "SetCurrentProgramScene") {
        program_scene = data.value("sceneName").toString();
        // The event reaches identified clients, the requester included, before its op 7 reply is
        // sent.
        send_event("CurrentProgramSceneChanged", {{"sceneName", program_scene}});
    } else if (type == "SetInputMute") {
        // Removing first keeps a name at most once, and muting appends it again at the end.
        muted_inputs.removeAll(data.value("inputName").toString());
        if (data.value("inputMuted").toBool())
            muted_inputs << data.value("inputName").toString();
    }
    return result(request, {});
}

QJsonObject ObsServer::result(const QJsonObject& request, const QJsonObject& data)
{
    QJsonObject response{{"requestType", request.value("requestType")},
                         {"requestId", request.value("requestId")},
                         {"requestStatus", QJsonObject{{"result", true}, {"code", 100}}}};
    // responseData is omitted when empty, as for SetInputMute.
    if (!data.isEmpty())
        response.insert("responseData", data);
    return response;
}

// The pointer points into scenes and is invalidated when scenes is appended to or shrinks.
ObsServer::Scene* ObsServer::scene(const QString& name)
{
    for (Scene& s : scenes) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

void ObsServer::send(QWebSocket* client, int op, const QJsonObject& data)
{
    client->sendTextMessage(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"op", op}, {"d", data}}).toJson(QJsonDocument::Compact)));
}

} // namespace luma::test
