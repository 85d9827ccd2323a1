/*
 * Runs the remote-control websocket server behind Server's interface, with Impl holding the
 * settings, the listening QWebSocketServer, the owned Connection objects and the project's signal
 * connections. configure() compares old and new settings and restarts through stop() then start().
 * start() checks the password rule, installs the origin check and listens. accept() wraps each
 * pending socket in a Connection whose requests come back through answer(), which handles
 * Subscribe itself and passes every other type to run_request. set_project() hooks the project's
 * racks and command history, so rack events, project changes and queued log lines reach identified
 * clients that subscribed to them.
 */
#include "server.h"

#include "connection.h"

#include "engine/command_manager.h"
#include "engine/project_manager.h"
#include "engine/rack_manager.h"
#include "model/project.h"

#include <QJsonArray>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <algorithm>
#include <vector>

namespace luma::remote {

namespace {

// The only names Subscribe accepts; their order here is also the order of the list a Subscribe
// reply returns.
const QStringList event_types = {QStringLiteral("RackTriggered"), QStringLiteral("ProjectChanged"),
                                 QStringLiteral("Log")};

// Maps a Qt message type to the "level" string of a Log event.
const char* level_name(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    // Reached only for a value outside the cases above, which then reads as info.
    return "info";
}

// Why settings do not let the server listen; empty when they do.
QString password_problem(const Settings& settings)
{
    // An empty password is refused wherever the server would listen; a short one only blocks LAN
    // mode, so a 5-character password passes on loopback but not with allow_lan.
    if (settings.password.isEmpty())
        return QStringLiteral("no password is set");
    if (settings.allow_lan && settings.password.size() < Server::min_lan_password)
        return QStringLiteral("listening beyond this computer needs a password of at least %1 characters")
            .arg(Server::min_lan_password);
    return {};
}

} // namespace

// Private state of Server, reached only through impl_; every method runs on the main thread.
class Server::Impl {
public:
    explicit Impl(Server* owner) : owner(owner) {}

    void start();
    void stop();
    void accept();
    void drop(Connection* connection);
    void answer(Connection& connection, const QJsonValue& id, const QString& type,
                const QJsonObject& data);
    Reply subscribe(Connection& connection, const QJsonObject& data) const;
    void broadcast(const QString& type, const QJsonObject& data) const;
    void watch_rack(const QUuid& id);

    // Context object of every signal connection made here, so they all end when the Server is
    // destroyed.
    Server* owner;
    Settings settings;
    // Set by start(): the password rule's text or the listen error; empty while listening or
    // disabled.
    QString problem;
    // Read when accept() builds a Connection, so a change affects later clients only.
    int identify_limit_ms = default_identify_limit_ms;
    // Null whenever the server does not listen; is_listening() and accept() depend on that.
    std::unique_ptr<QWebSocketServer> server;
    // Owns every connected client until drop() or stop() removes it.
    std::vector<std::unique_ptr<Connection>> connections;
    engine::ProjectManager* project = nullptr;
    // What ties the server to the project's signals; cut when the project goes.
    std::vector<QMetaObject::Connection> watches;
};

// Called only after stop(), so server is null on entry and no old clients remain.
void Server::Impl::start()
{
    problem.clear();
    // A disabled server leaves problem empty and logs nothing.
    if (!settings.enabled)
        return;
    problem = password_problem(settings);
    if (problem.isEmpty()) {
        server = std::make_unique<QWebSocketServer>(QStringLiteral("Lumawell"),
                                                    QWebSocketServer::NonSecureMode);
        // The lambda reads settings at each handshake, so a new origin list from configure()
        // applies without a restart.
        QObject::connect(server.get(), &QWebSocketServer::originAuthenticationRequired, owner,
                         [this](QWebSocketCorsAuthenticator* request) {
                             // No Origin: not a browser. A page's origin must be listed.
                             const QString origin = request->origin();
                             const bool allowed = origin.isEmpty() || settings.origins.contains(origin);
                             if (!allowed)
                                 qWarning("Remote control refused a page from %s", qUtf8Printable(origin));
                             request->setAllowed(allowed);
                         });
        QObject::connect(server.get(), &QWebSocketServer::newConnection, owner, [this] { accept(); });
        // allow_lan chooses every interface; otherwise only loopback clients can reach the port.
        const QHostAddress address = settings.allow_lan ? QHostAddress::Any : QHostAddress::LocalHost;
        if (server->listen(address, settings.port)) {
            qInfo("Remote control listens on %s:%i", qUtf8Printable(server->serverAddress().toString()),
                  int(server->serverPort()));
            return;
        }
        // The error text must be copied before reset() destroys the server that holds it.
        problem = server->errorString();
        server.reset();
    }
    qWarning("Remote control cannot listen: %s", qUtf8Printable(problem));
}

// Destroys the clients before the listening socket; afterwards no Connection is left to send to.
void Server::Impl::stop()
{
    // Each unique_ptr deletes its Connection here, and their signal connections end with them.
    connections.clear();
    server.reset();
}

void Server::Impl::accept()
{
    // One newConnection signal may cover several queued sockets, so the loop drains all of them.
    while (QWebSocket* socket = server->nextPendingConnection()) {
        // The password is handed over as a function that reads settings each time, so a new
        // password from configure() applies to the next identify without restarting.
        auto connection = std::make_unique<Connection>(
            socket, [this] { return settings.password; }, identify_limit_ms);
        Connection* added = connection.get();
        QObject::connect(added, &Connection::received_request, owner,
                         [this, added](const QJsonValue& id, const QString& type, const QJsonObject& data) {
                             answer(*added, id, type, data);
                         });
        QObject::connect(added, &Connection::closed, owner, [this, added] { drop(added); });
        connections.push_back(std::move(connection));
    }
}

// A pointer that is no longer held, e.g. after stop() cleared the list, is ignored.
void Server::Impl::drop(Connection* connection)
{
    const auto it = std::find_if(connections.begin(), connections.end(),
                                 [connection](const auto& held) { return held.get() == connection; });
    if (it == connections.end())
        return;
    // Not from inside the socket's own signal: the event loop deletes it.
    it->release()->deleteLater();
    // release() left the slot empty, so erasing it deletes nothing; deleteLater does the deleting.
    connections.erase(it);
}

// Subscribe needs the asking connection, so it is handled here; every other type goes to
// run_request, whose project may be null.
void Server::Impl::answer(Connection& connection, const QJsonValue& id, const QString& type,
                          const QJsonObject& data)
{
    connection.respond(id, type == QLatin1String("Subscribe") ? subscribe(connection, data)
                                                : run_request(project, type, data));
}

// Replaces the whole subscription set: an empty array unsubscribes from everything, and a rejected
// request leaves the old set unchanged.
Reply Server::Impl::subscribe(Connection& connection, const QJsonObject& data) const
{
    const QJsonValue events = data.value(u"events");
    if (!events.isArray())
        return Reply::failure(error::invalid_value, QStringLiteral("\"events\" is not an array"));
    QSet<QString> chosen;
    // A non-string entry turns into an empty string, which matches no type and fails the request.
    for (const QJsonValue& event : events.toArray()) {
        if (!event_types.contains(event.toString()))
            return Reply::failure(error::invalid_value,
                                  QStringLiteral("no event type \"%1\"").arg(event.toString()));
        chosen.insert(event.toString());
    }
    // Only reached once every entry was valid, so no partial set is ever stored.
    connection.subscriptions() = chosen;
    QJsonArray list;
    // Duplicates collapse in the set and the reply follows event_types' order:
    // ["Log","RackTriggered","Log"] answers ["RackTriggered","Log"].
    for (const QString& type : event_types) {
        if (chosen.contains(type))
            list.append(type);
    }
    return Reply::success({{"events", list}});
}

// Clients that have not identified yet receive nothing, even if they are listed as subscribed.
void Server::Impl::broadcast(const QString& type, const QJsonObject& data) const
{
    for (const auto& connection : connections) {
        if (connection->is_identified() && connection->subscriptions().contains(type))
            connection->send_event(type, data);
    }
}

// An id without a rack manager is skipped, and no watch is added for it.
void Server::Impl::watch_rack(const QUuid& id)
{
    engine::RackManager* rack = project->rack_manager(id);
    if (!rack)
        return;
    // Per rack manager, so a removed rack takes its connection with it.
    watches.push_back(QObject::connect(&rack->sink(), &engine::EventSink::event_received, owner,
                     [this, rack](const engine::EventScope& event) {
                         broadcast(QStringLiteral("RackTriggered"),
                                   {{"rack", rack->id().toString(QUuid::WithoutBraces)},
                                    {"name", rack->rack().name()},
                                    {"values", event_values(*event)}});
                     }));
}

// Impl receives this Server as owner, the context object for its signal connections.
Server::Server(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>(this)) {}

// Cutting the project's watches first means no rack or command signal can call into Impl while it
// is torn down.
Server::~Server()
{
    set_project(nullptr);
    impl_->stop();
}

// Origins and password alone never restart the server, since both are read live at handshake and
// identify.
void Server::configure(const Settings& settings)
{
    Impl& d = *impl_;
    // A new password that is too weak for where the server listens stops it, too.
    const bool moves = settings.enabled != d.settings.enabled || settings.port != d.settings.port
                       || settings.allow_lan != d.settings.allow_lan
                       || password_problem(settings) != password_problem(d.settings);
    // A server that could not start is tried again: the port may be free now.
    const bool retry = settings.enabled && !d.server;
    // Stored before any restart, so start() and the live lambdas see the new values.
    d.settings = settings;
    if (!moves && !retry)
        return;
    // A restart drops every client, even if only the port changed.
    d.stop();
    d.start();
    emit state_changed();
}

// Old watches are cut before the pointer changes, so no old rack can broadcast through the new
// project.
void Server::set_project(engine::ProjectManager* project)
{
    Impl& d = *impl_;
    for (const QMetaObject::Connection& watch : d.watches)
        disconnect(watch);
    d.watches.clear();
    d.project = project;
    if (!project)
        return;
    // Racks already in the profile are watched here; later ones arrive through rack_added.
    for (const QUuid& id : project->project().profile().rack_ids())
        d.watch_rack(id);
    d.watches.push_back(connect(project, &engine::ProjectManager::rack_added, this,
                                [&d](const QUuid& id) { d.watch_rack(id); }));
    d.watches.push_back(connect(&project->commands(), &engine::CommandManager::changed, this,
                                [&d] { d.broadcast(QStringLiteral("ProjectChanged"), {}); }));
    // Tells subscribed clients at once that a different project is open; clearing the project
    // returns earlier and broadcasts nothing.
    d.broadcast(QStringLiteral("ProjectChanged"), {});
}

// A server object that exists but has stopped listening counts as not listening.
bool Server::is_listening() const
{
    return impl_->server && impl_->server->isListening();
}

QHostAddress Server::address() const
{
    return is_listening() ? impl_->server->serverAddress() : QHostAddress();
}

quint16 Server::port() const
{
    return is_listening() ? impl_->server->serverPort() : 0;
}

QString Server::problem() const
{
    return impl_->problem;
}

// Affects only connections accepted after the call.
void Server::set_identify_limit(int ms)
{
    impl_->identify_limit_ms = ms;
}

// Goes straight to run_request, with no identify, origin or rate check and without Subscribe
// handling.
Reply Server::run(const QString& type, const QJsonObject& data)
{
    return run_request(impl_->project, type, data);
}

// The text is captured by value, because the broadcast runs later from the event loop of the
// Server's thread.
void Server::publish_log(QtMsgType type, const QString& text)
{
    // Queued, also on the main thread: a line logged while a frame is sent waits its turn.
    QMetaObject::invokeMethod(this, [this, type, text] {
        impl_->broadcast(QStringLiteral("Log"), {{"level", QLatin1String(level_name(type))},
                                                 {"message", text}});
    }, Qt::QueuedConnection);
}

} // namespace luma::remote
