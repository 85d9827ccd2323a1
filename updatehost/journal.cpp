/*
 * Writes each change as one compact JSON line, flushed and synced to disk before the change is
 * made, and keeps the noted changes in memory. It undoes them newest first, either in the same run
 * (put_back) or, from the file alone, in a later run (recover). note must come before each change,
 * and put_back or finish ends the run by removing the journal file. recover handles a journal left
 * by a run that did neither.
 */
#include "journal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace luma::updatehost {

namespace {

// Counts a dangling symbolic link as present, because QFileInfo::exists follows links and reports
// false for one whose target is gone.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Reverses one change. A scratch folder is removed whole. Otherwise the target is removed and the
// backup renamed back onto it, trying a file rename first and a folder rename second. With an
// empty backup the target is only removed.
void undo(const Change& change)
{
    if (change.scratch) {
        QDir(change.target).removeRecursively();
        return;
    }
    if (!change.backup.isEmpty() && !present(change.backup))
        return; // noted, but the crash came before anything was moved
    if (change.folder)
        QDir().rmdir(change.target);
    else
        QFile::remove(change.target);
    if (!change.backup.isEmpty() && !QFile::rename(change.backup, change.target)
        && !QDir().rename(change.backup, change.target))
        qWarning("updatehost: could not put back %s", qUtf8Printable(change.target));
}

std::vector<Change> read_changes(const QString& path)
{
    QFile file(path);
    std::vector<Change> changes;
    if (!file.open(QIODevice::ReadOnly))
        return changes;
    // A line cut short by the crash is the last one and was never acted on.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // A line that fails to parse, is blank or is not an object yields an empty object and is
        // skipped.
        if (object.isEmpty())
            continue;
        changes.push_back({object.value(QLatin1String("target")).toString(),
                           object.value(QLatin1String("backup")).toString(),
                           object.value(QLatin1String("folder")).toBool(),
                           object.value(QLatin1String("scratch")).toBool()});
    }
    return changes;
}

} // namespace

void Journal::recover(const QString& path)
{
    // Read before the existence check: a missing file reads as no changes, and then nothing is
    // logged or undone.
    const std::vector<Change> changes = read_changes(path);
    if (!QFileInfo::exists(path))
        return;
    qWarning("updatehost: putting back %i change(s) of an interrupted update", int(changes.size()));
    // Newest first, so a backup is renamed back only after whatever was made on top of it is gone.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        undo(*it);
    QFile::remove(path);
}

bool Journal::note(const Change& change, QString& error)
{
    // The file is opened, and truncated, only on the first note, so a run that changes nothing
    // never writes a journal.
    if (!file_.isOpen() && !file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1: %2").arg(file_.fileName(), file_.errorString());
        return false;
    }
    const QJsonObject object{{QStringLiteral("target"), change.target},
                             {QStringLiteral("backup"), change.backup},
                             {QStringLiteral("folder"), change.folder},
                             {QStringLiteral("scratch"), change.scratch}};
    const QByteArray line = QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    // fsync after flush puts the line on disk, not just in the system's cache, before the caller
    // makes the change.
    if (file_.write(line) != line.size() || !file_.flush() || ::fsync(file_.handle()) != 0) {
        error = QStringLiteral("cannot write %1: %2").arg(file_.fileName(), file_.errorString());
        return false;
    }
    changes_.push_back(change);
    return true;
}

void Journal::put_back()
{
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        undo(*it);
    // Only after every undo is the journal removed, so a crash during put_back leaves it for
    // recover.
    finish();
}

void Journal::finish()
{
    file_.close();
    file_.remove();
    changes_.clear();
}

} // namespace luma::updatehost
