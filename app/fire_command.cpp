/*
 * Implements the `--fire` client. It turns the arguments into a FireRack request and sends it as
 * one "request " line over the local socket. It then waits for one answer line, with fire_limit_ms
 * covering the whole exchange, and turns the JSON answer into an exit code and a message.
 */
#include "fire_command.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cstdio>
#include <optional>

namespace luma::app {

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "lumawell --fire: %s\n", qUtf8Printable(message));
    return 1;
}

// The request for RACK key=value...; nothing when an argument is not key=value.
std::optional<QJsonObject> fire_request(const QStringList& arguments)
{
    // Example: drums tempo=120 mode=a=b gives rack "drums" with values {tempo: "120", mode:
    // "a=b"}, because only the first '=' splits. "=x" or "x" gives nothing. A repeated key keeps
    // its last value, and every value stays a string.
    QJsonObject values;
    for (const QString& pair : arguments.mid(1)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        values.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return QJsonObject{{"type", "FireRack"},
                       {"data", QJsonObject{{"rack", arguments.first()}, {"values", values}}}};
}

// The instance's answer line, or why there is none.
std::optional<QByteArray> exchange(const QString& socket_path, const QJsonObject& request,
                                   QString& why)
{
    // One deadline covers connecting, writing and reading, so each wait gets only what is left of
    // the limit.
    const QDeadlineTimer deadline(fire_limit_ms);
    QLocalSocket socket;
    socket.connectToServer(socket_path);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        why = QStringLiteral("Lumawell is not running");
        return std::nullopt;
    }
    socket.write("request " + QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // Still connected means the time ran out; otherwise the running instance closed the
            // connection.
            why = socket.state() == QLocalSocket::ConnectedState
                      ? QStringLiteral("the running Lumawell did not answer within %1 s")
                            .arg(fire_limit_ms / 1000)
                      : QStringLiteral("the running Lumawell closed the connection");
            return std::nullopt;
        }
    }
    return socket.readLine();
}

} // namespace

int fire_command(const QString& socket_path, const QStringList& arguments)
{
    const std::optional<QJsonObject> request =
        arguments.isEmpty() ? std::nullopt : fire_request(arguments);
    if (!request)
        return fail(QStringLiteral("usage: lumawell --fire RACK [key=value]..."));
    QString why;
    const std::optional<QByteArray> line = exchange(socket_path, *request, why);
    if (!line)
        return fail(why);
    // An unparsable line gives an empty object, whose missing "ok" reads as false, so the fallback
    // message is printed.
    const QJsonObject answer = QJsonDocument::fromJson(*line).object();
    if (!answer.value(u"ok").toBool())
        return fail(answer.value(u"error").toObject().value(u"message").toString(
            QStringLiteral("the running Lumawell gave no answer it can read")));
    std::printf("Fired rack \"%s\"\n", qUtf8Printable(arguments.first()));
    return 0;
}

} // namespace luma::app
