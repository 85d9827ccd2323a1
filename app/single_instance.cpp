#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace luma::app {

namespace {

constexpr int wait_ms = 2000;
const QByteArray show_request = "show\n";

QString socket_path_for(const QString& data_dir)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Hashed: socket paths are short, data folder paths need not be.
    const QByteArray key = QCryptographicHash::hash(QDir::cleanPath(data_dir).toUtf8(),
                                                    QCryptographicHash::Sha256).toHex().left(16);
    const QString folder = runtime.isEmpty() ? data_dir : runtime;
    return folder + QStringLiteral("/lumawell-") + QString::fromLatin1(key);
}

} // namespace

SingleInstance::SingleInstance(const QString& data_dir, QObject* parent)
    : QObject(parent), path_(socket_path_for(data_dir))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::hand_over()
{
    QLocalSocket running;
    running.connectToServer(path_);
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
    if (!server_->listen(path_)) {
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_))
            qWarning("Cannot listen for other starts at %s: %s", qUtf8Printable(path_),
                     qUtf8Printable(server_->errorString()));
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
}

void SingleInstance::accept()
{
    while (QLocalSocket* other = server_->nextPendingConnection()) {
        connect(other, &QLocalSocket::disconnected, other, &QObject::deleteLater);
        connect(other, &QLocalSocket::readyRead, this, [this, other] {
            while (other->canReadLine()) {
                if (other->readLine() == show_request)
                    emit show_requested();
            }
        });
    }
}

} // namespace luma::app
