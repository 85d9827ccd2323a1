// luma::plugins::CallbackServer: the local HTTP endpoint the browser is sent back to at the
// end of account linking, with the state it expects and the tokens it takes. Main thread.
//
// It listens on 127.0.0.1 only (the browser is redirected there), on a port the system
// chooses, and reads untrusted bytes: a request head is capped, anything malformed gets
// "400 Bad Request" and is closed, and a connection that has not sent a whole head within the
// time limit is closed, so a stray client can hold neither the flow nor memory.
//
// Signals: linked(access token, refresh token) or failed(), once, from the request that
// carried the expected state (or a wrong one); other routes are answered and ignored.
#pragma once

#include "http_request.h"

#include <QObject>
#include <QTcpServer>

namespace luma::plugins {

struct CallbackLimits {
    qsizetype max_head = 8192;
    int silence_ms = 5000;
};

// What one request is answered with, and what it means for the link.
struct CallbackAnswer {
    enum Outcome { none, failed, linked };
    QByteArray status = {};
    QByteArray text = {};
    Outcome outcome = none;
    QByteArray access_token = {};
    QByteArray refresh_token = {};
};

// The routing table; name prefixes the log lines.
CallbackAnswer route_callback(const HttpRequest& request, QByteArrayView expected_state,
                              const QString& name);
// The whole HTTP/1.0 answer with its small HTML page.
QByteArray http_answer(QByteArrayView status, QByteArrayView text);

class CallbackServer : public QObject {
    Q_OBJECT
public:
    explicit CallbackServer(QString name, CallbackLimits limits = {}, QObject* parent = nullptr);

    // Listens on 127.0.0.1; false when the system gives no port.
    bool listen();
    quint16 port() const { return server_.serverPort(); }
    void set_expected_state(QByteArray state) { expected_state_ = std::move(state); }

signals:
    void linked(QByteArray access_token, QByteArray refresh_token);
    void failed();

private:
    void accept();
    void answer(QTcpSocket* socket, const CallbackAnswer& answer);

    QString name_;
    CallbackLimits limits_;
    QTcpServer server_;
    QByteArray expected_state_;
    bool finished_ = false;
};

} // namespace luma::plugins
