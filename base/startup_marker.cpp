/*
 * Tracks per-process marker files in a folder to tell whether an earlier start died while
 * reopening a project. The marker's path is fixed when the object is built, from this process id.
 * write creates the folder and an empty marker; remove deletes it; take_markers_of_ended_starts
 * clears the markers of processes that are gone.
 */
#include "startup_marker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>

namespace luma::base {

namespace {

constexpr QLatin1StringView prefix("reopening-");

bool has_ended(qint64 pid)
{
    // Signal 0 only checks that the process exists. ESRCH means there is no such process, so EPERM
    // (a process of another user) still counts as running.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

StartupMarker::StartupMarker(QString folder)
    : folder_(std::move(folder)),
      path_(folder_ + u'/' + prefix + QString::number(QCoreApplication::applicationPid()))
{
}

bool StartupMarker::take_markers_of_ended_starts() const
{
    bool found = false;
    const QDir folder(folder_);
    for (const QString& name : folder.entryList({prefix + u'*'}, QDir::Files)) {
        bool ok = false;
        // A name whose tail is not a positive number, such as "reopening-x", is removed as well.
        const qint64 pid = QStringView(name).mid(prefix.size()).toLongLong(&ok);
        if (ok && pid > 0 && !has_ended(pid))
            continue;
        found = true;
        QFile::remove(folder.filePath(name));
    }
    return found;
}

void StartupMarker::write() const
{
    QDir().mkpath(folder_);
    // Opening with Truncate and closing at once leaves an empty file.
    QFile(path_).open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void StartupMarker::remove() const
{
    QFile::remove(path_);
}

} // namespace luma::base
