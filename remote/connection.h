// remote::Connection: one client of the remote-control server, from the hello to the close:
// it checks the client's answer to the challenge, closes clients that send anything else
// first or take too long, limits the request rate and frames the answers. Main thread.
// Owns its socket.
//
// Signals: received_request for each request of an identified client within the rate
// limit; closed once the socket disconnected (the server then lets the connection go).
#pragma once

#include "message.h"
#include "rate_window.h"
#include "requests.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class QWebSocket;

namespace luma::remote {

class Connection : public QObject {
    Q_OBJECT
public:
    // The close codes beyond the standard ones.
    static constexpr quint16 not_identified = 4007;
    static constexpr quint16 authentication_failed = 4009;

    using Password = std::function<QByteArray()>;

    // Sends the hello at once; password gives the password at the time of the answer, which
    // must come within identify_limit_ms.
    Connection(QWebSocket* socket, Password password, int identify_limit_ms,
               QObject* parent = nullptr);
    ~Connection() override;

    bool is_identified() const { return identified_; }
    QSet<QString>& subscriptions() { return subscriptions_; }

    void respond(const QJsonValue& id, const Reply& reply);
    void send_event(const QString& type, const QJsonObject& data);
    // Closes with code and reason.
    void close(quint16 code, const QString& reason);

signals:
    void received_request(const QJsonValue& id, const QString& type, const QJsonObject& data);
    void closed();

private:
    void receive(const QString& text);
    void identify(const Message& message);
    void send(const QJsonObject& object);

    std::unique_ptr<QWebSocket> socket_;
    Password password_;
    QByteArray salt_;
    QByteArray challenge_;
    bool identified_ = false;
    QSet<QString> subscriptions_;
    RateWindow rate_;
    QElapsedTimer clock_;
    QTimer identify_deadline_;
};

} // namespace luma::remote
