/*
 * Keeps one running Lumawell per data folder through a local socket named from a hash of that
 * folder. A new start first tries to hand over with a "show" line, and becomes the listener when
 * nobody answers. The listener reads newline-ended lines from every client: "show" raises
 * show_requested, and "request <json>" is answered on the same socket with one JSON line filled by
 * whatever serve connected to request_received.
 */
#include "single_instance.h"

#include "remote/server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>

namespace luma::app {

namespace {

constexpr int wait_ms = 2000;
const QByteArray show_request = "show\n";
const QByteArray request_prefix = "request ";

QByteArray answer_line(const QJsonObject& answer)
{
    return QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject failure(const char* code, const QString& message)
{
    return {{"ok", false}, {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

} // namespace

QString SingleInstance::socket_path_for(const QString& data_dir)
{
    // Example: with XDG_RUNTIME_DIR set, the socket sits in that folder, named lumawell- plus the
    // first 16 hex digits of the SHA-256 of the cleaned data path; without it, the socket sits in
    // the data folder. Two spellings of one folder that cleanPath makes equal share a socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Hashed: socket paths are short, data folder paths need not be.
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(data_dir).toUtf8(),
                                                    QCryptographicHash::Sha256).toHex().left(16);
    const QString folder = runtime.isEmpty() ? data_dir : runtime;
    return folder + QStringLiteral("/lumawell-") + QString::fromLatin1(key);
}

SingleInstance::SingleInstance(const QString& data_dir, QObject* parent)
    : QObject(parent), path_(socket_path_for(data_dir))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::hand_over()
{
    QLocalSocket running;
    running.connectToServer(path_);
    // The hand-over counts only when the show line was written within wait_ms; a connect or write
    // timeout falls through to listening.
    if (running.waitForConnected(wait_ms)) {
        running.write(show_request);
        if (running.waitForBytesWritten(wait_ms)) {
            running.disconnectFromServer();
            return true;
        }
    }
    // Nobody answers: no instance runs, or the last one crashed and left its socket behind.
    listen();
    return false;
}

void SingleInstance::listen()
{
    QDir().mkpath(QFileInfo(path_).path());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed first listen is retried once after removing the socket file, which a crashed
    // instance leaves behind.
    if (!server_->listen(path_)) {
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            qWarning("Cannot listen for other starts at %s: %s", qUtf8Printable(path_),
                     qUtf8Printable(server_->errorString()));
    }
    // Connected even when listening failed, in which case no connection ever arrives.
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::serve(remote::Server& server)
{
    connect(this, &SingleInstance::request_received, &server,
            [&server](const QJsonObject& request, QJsonObject& answer) {
                // Both objects live on the main thread, so the signal is delivered directly and
                // this fills answer before the emit returns.
                answer = remote::reply_fields(server.run(request.value(u"type").toString(),
                                                         request.value(u"data").toObject()));
            });
}

QJsonObject SingleInstance::answer(const QByteArray& line)
{
    const QJsonDocument request = QJsonDocument::fromJson(line);
    if (!request.isObject())
        return failure("InvalidJson", QStringLiteral("the request is not a JSON object"));
    QJsonObject answer;
    emit request_received(request.object(), answer);
    // Nobody to answer: the program is still starting or already ending.
    return answer.isEmpty() ? failure("NoProject", QStringLiteral("Lumawell is not ready"))
                            : answer;
}

void SingleInstance::accept()
{
    while (QLocalSocket* other = server_->nextPendingConnection()) {
        // Each client socket deletes itself when it disconnects, so no list of clients is kept.
        connect(other, &QLocalSocket::disconnected, other, &QObject::deleteLater);
        connect(other, &QLocalSocket::readyRead, this, [this, other] {
            while (other->canReadLine()) {
                const QByteArray line = other->readLine();
                if (line == show_request)
                    emit show_requested();
                else if (line.startsWith(request_prefix))
                    other->write(answer_line(answer(line.mid(request_prefix.size()))));
            }
            // A client holding more than max_line bytes without a newline is cut off, so one
            // endless line cannot keep growing the buffer.
            if (other->bytesAvailable() > max_line)
                other->abort();
        });
    }
}

} // namespace luma::app
