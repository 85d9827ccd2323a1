// remote::Server: the remote-control websocket server, through which scripts, dashboards and
// other computers list, fire and watch racks. Main thread; needs no widgets, so it runs in a
// windowless program as well. Owns its listening socket and the connected clients; the
// project manager it is given must outlive it or be replaced first.
//
// Every client must prove it knows the password (see auth.h) before anything it sends is
// read: a request before that closes the connection with 4007, a wrong answer with 4009.
// A handshake that carries an Origin header (a web page) is refused unless the origin is
// listed. Frames over 1 MB close the connection with 1009; more than 100 requests in a
// second from one client are answered "RateLimited". The protocol is in docs/remote-api.md.
//
// Signal: state_changed after configure() started, stopped or failed to start listening.
#pragma once

#include "requests.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>

#include <memory>

namespace luma::engine {
class ProjectManager;
}

namespace luma::remote {

struct Settings {
    bool enabled = false;
    quint16 port = 59850;
    // Listen on every interface instead of the loopback address only.
    bool allow_lan = false;
    QByteArray password;
    // Web origins (scheme://host[:port]) whose pages may connect.
    QStringList origins;

    bool operator==(const Settings&) const = default;
};

class Server : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 default_port = 59850;
    static constexpr int protocol_version = 1;
    static constexpr qint64 max_message_size = 1024 * 1024;
    // Listening beyond this computer needs a password no shorter than this.
    static constexpr int min_lan_password = 8;
    // A client that has not identified itself by then is closed with 4007.
    static constexpr int default_identify_limit_ms = 10000;

    explicit Server(QObject* parent = nullptr);
    ~Server() override;

    // Starts, stops or moves the server as settings say; clients of a server that moves or
    // stops are closed with 1001, and a new password takes effect at the next identify.
    void configure(const Settings& settings);
    // The project requests act on, or null while none is open.
    void set_project(engine::ProjectManager* project);

    bool is_listening() const;
    QHostAddress address() const;
    quint16 port() const;
    // Why the server does not listen although it is enabled; empty otherwise.
    QString problem() const;
    // For clients that connect from now on (tests shorten it).
    void set_identify_limit(int ms);

    // Runs a request for a caller that is trusted already (this user's own command line).
    Reply run(const QString& type, const QJsonObject& data);
    // Sends a log line to the clients that subscribed to "Log". Any thread.
    void publish_log(QtMsgType type, const QString& text);

signals:
    void state_changed();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::remote
