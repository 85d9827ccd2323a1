// ObsServer: an obs-websocket 5 server for tests, on 127.0.0.1 at a free port. Main thread.
// Speaks the real framing (op codes, Hello with or without an authentication challenge,
// Identify checked and answered or refused with the server's close codes), keeps a small
// OBS state (scenes with items, inputs, program scene, outputs), answers the requests the
// client makes and records every message it receives.
//
// Signals: identified after a client identified; request_received per request, in order.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWebSocketServer>

namespace luma::test {

class ObsServer : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString source;
        int id;
        bool enabled = true;
    };
    struct Scene {
        QString name;
        QList<Item> items;
    };

    // With a password the Hello carries a challenge and Identify must answer it. Port 0: a
    // free one.
    explicit ObsServer(const QString& password = {}, quint16 port = 0,
                       const QHostAddress& address = QHostAddress::LocalHost);
    ~ObsServer() override;

    bool is_listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    // 127.0.0.1:port.
    QByteArray url() const;
    int client_count() const { return int(clients_.size()); }

    // OBS's state; changed by requests, or by the helpers below, which also send the event.
    QList<Scene> scenes;
    QStringList inputs;
    QStringList muted_inputs;
    QString program_scene;
    bool recording = false;
    bool streaming = false;
    // The RPC version the Hello offers; an Identify asking for another is refused (4010).
    int rpc_version = 1;

    // Everything received: the raw text of each Identify, each op 6 / op 8 message ("d"),
    // and every request object in order (batched ones one by one).
    QStringList identify_texts;
    QList<QJsonObject> messages;
    QList<QJsonObject> requests;
    QStringList request_types() const;

    // The next `count` requests of `type` fail with this code.
    void fail_next(const QString& type, int code, int count = 1);

    void send_event(const QString& type, const QJsonObject& data);
    void send_text(const QString& text);
    void close_clients(int code, const QString& reason);
    void rename_scene(const QString& old_name, const QString& new_name);
    void remove_scene(const QString& name);
    void create_scene(const QString& name);

signals:
    void identified();
    void request_received(const QJsonObject& request);

private:
    void on_connection();
    void on_message(QWebSocket* client, const QString& text);
    void on_identify(QWebSocket* client, const QString& text, const QJsonObject& data);
    QJsonObject answer(const QJsonObject& request);
    QJsonObject result(const QJsonObject& request, const QJsonObject& data);
    Scene* scene(const QString& name);
    void send(QWebSocket* client, int op, const QJsonObject& data);

    QString password_;
    QString salt_ = "c2FsdHNhbHQ=";
    QString challenge_;
    int challenge_count_ = 0;
    QWebSocketServer server_;
    QList<QWebSocket*> clients_;
    QList<QWebSocket*> identified_;
    QList<QPair<QString, int>> failures_;
};

} // namespace luma::test
