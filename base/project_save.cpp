#include "project_save.h"

#include "pluginhost/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace luma::base {

namespace {

QString system_error()
{
    return qt_error_string(errno);
}

// Writes document to a file at path (made or replaced as mode says) and waits until it is on
// the disk.
QString write_synced(const QString& path, const QByteArray& document,
                     QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate)
{
    QFile file(path);
    if (!file.open(mode))
        return file.errorString();
    if (file.write(document) != document.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return system_error();
    return {};
}

// Makes the directory entries of folder (a rename, a link) durable.
void sync_folder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

constexpr int max_backup_number = 999; // three digits

QString backup_name(const QFileInfo& file, int number)
{
    return file.dir().filePath(QStringLiteral("%1.%2.%3")
                                   .arg(file.completeBaseName())
                                   .arg(number, 3, 10, QChar('0'))
                                   .arg(file.suffix()));
}

// Keeps the file at path as the lowest free backup number, after deleting the oldest backups
// until at most older remain.
QString back_up(const QString& path, qsizetype older)
{
    const QFileInfo file(path);
    QFileInfoList backups = numbered_backups(path);
    while (backups.size() > older) {
        const QString stale = backups.takeLast().filePath();
        qInfo("Deleting stale backup file %s", qUtf8Printable(stale));
        QFile remove(stale);
        if (!remove.remove()) {
            qWarning("Failed to delete backup file %s: %s", qUtf8Printable(stale),
                     qUtf8Printable(remove.errorString()));
            break;
        }
    }
    // The lowest number that no backup, and nothing else, holds: an existing file is never
    // overwritten.
    for (int number = 1; number <= max_backup_number; ++number) {
        const QString backup = backup_name(file, number);
        const QFileInfo taken(backup);
        if (taken.exists() || taken.isSymLink())
            continue;
        qInfo("Backing up saved project to %s", qUtf8Printable(backup));
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(backup).constData()) == 0)
            return {};
        if (errno == EEXIST)
            continue; // made meanwhile by someone else
        // A file system without hard links: a copy, on the disk before the old file goes.
        QFile original(path);
        if (!original.open(QIODevice::ReadOnly))
            return original.errorString();
        return write_synced(backup, original.readAll(), QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    qWarning("No free backup name for %s; saving without a backup", qUtf8Printable(path));
    return {};
}

} // namespace

QFileInfoList numbered_backups(const QString& path)
{
    const QFileInfo file(path);
    const QString head = file.completeBaseName() + u'.';
    const QString tail = u'.' + file.suffix();
    // Compared as names, case and all: a name filter would read "[", "*" and "?" in the base
    // name as wildcards, ignore case and skip hidden files.
    const auto is_backup = [&](const QString& name) {
        if (name.size() != head.size() + 3 + tail.size() || !name.startsWith(head)
            || !name.endsWith(tail))
            return false;
        const QStringView digits = QStringView(name).mid(head.size(), 3);
        return std::all_of(digits.begin(), digits.end(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    QFileInfoList backups;
    for (const QFileInfo& entry : file.dir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Time)) {
        if (is_backup(entry.fileName()))
            backups << entry;
    }
    return backups;
}

QString recovery_file_for(const QString& path)
{
    if (path.isEmpty())
        return pluginhost::data_dir() + QStringLiteral("/recovered.luma");
    const QFileInfo file(path);
    QString name = file.completeBaseName() + QStringLiteral(".recovered");
    if (!file.suffix().isEmpty())
        name += u'.' + file.suffix();
    return file.dir().filePath(name);
}

QString temporary_save_name(const QString& path)
{
    QString name = path + QStringLiteral(".temp");
    for (int n = 1; QFileInfo::exists(name); ++n)
        name = path + QStringLiteral(".temp") + QString::number(n);
    return name;
}

QString save_project_file(const QString& path, const QByteArray& document, int save_versions,
                          bool make_backup)
{
    const QString temporary = temporary_save_name(path);
    if (QString error = write_synced(temporary, document); !error.isNull())
        return error;
    const int older = std::max(save_versions - 1, 0);
    if (make_backup && older >= 1 && QFileInfo::exists(path)) {
        if (QString error = back_up(path, older); !error.isNull())
            return error;
    }
    // rename replaces the old file in one step: at every moment the name holds a whole file.
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        return system_error();
    sync_folder(QFileInfo(path).absolutePath());
    return {};
}

bool write_recovery_file(const QString& path, const QByteArray& document)
{
    const QString recovery = recovery_file_for(path);
    const QString error = save_project_file(recovery, document, 1, false);
    if (error.isNull()) {
        qInfo("Kept the unsaved changes in %s", qUtf8Printable(recovery));
        return true;
    }
    qWarning("Failed to keep the unsaved changes in %s: %s", qUtf8Printable(recovery),
             qUtf8Printable(error));
    return false;
}

} // namespace luma::base
