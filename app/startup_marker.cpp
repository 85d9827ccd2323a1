#include "startup_marker.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>

namespace luma::app {

bool StartupMarker::left_by_ended_start() const
{
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
    // A marker cut short by the end of its process says nothing of a living one.
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid())
        return true;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

void StartupMarker::write() const
{
    QFile file(path_);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::number(QCoreApplication::applicationPid()));
}

void StartupMarker::remove() const
{
    QFile::remove(path_);
}

} // namespace luma::app
