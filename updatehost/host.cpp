#include "host.h"

#include "download.h"
#include "extract.h"
#include "journal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QThread>

#include <cstdio>

namespace luma::updatehost {

namespace {

using updater::Component;
using updater::Step;

// One component on its way in: its real folder, where its files are staged, and the
// installers to run.
struct Staged {
    const Component* component;
    QString folder;
    QString staging;
    QStringList runs;
    bool created = false; // the folder was made for this run (a new plugin)
};

bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Moves a file, link or folder; rename(2) so that a link is moved, not followed.
bool move_into(const QString& from, const QString& to, QString& error)
{
    QDir().mkpath(QFileInfo(to).path());
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    error = QStringLiteral("cannot move %1 to %2: %3").arg(from, to, qt_error_string(errno));
    return false;
}

bool stage(QNetworkAccessManager& network, Staged& staged, const Limits& limits, QString& error)
{
    const QString downloads = staged.staging + QStringLiteral("/downloads");
    const QString tree = staged.staging + QStringLiteral("/tree");
    QDir(staged.staging).removeRecursively();
    if (!QDir().mkpath(downloads) || !QDir().mkpath(tree)) {
        error = QStringLiteral("cannot create %1").arg(staged.staging);
        return false;
    }
    // The last download stays in the downloads until a later step shows it is a plain file.
    QString last, destination;
    bool placed = true;
    const auto place_last = [&] {
        if (placed)
            return true;
        const QString target = tree + '/' + destination;
        if (!move_into(last, target, error))
            return false;
        // A plain file keeps the permissions of the one it replaces: an updated program stays
        // runnable.
        const QString installed = staged.folder + '/' + destination;
        if (QFileInfo::exists(installed))
            QFile::setPermissions(target, QFile::permissions(installed));
        return true;
    };
    const auto& steps = staged.component->steps;
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        switch (step.kind) {
        case Step::download:
            if (!place_last())
                return false;
            last = downloads + '/' + QString::number(k);
            destination = step.destination;
            qInfo("updatehost: downloading %s", qUtf8Printable(step.url.toString()));
            if (!download(network, step, last, limits, error))
                return false;
            placed = false;
            break;
        case Step::extract:
            if (!extract_archive(last, tree + '/' + step.destination, error))
                return false;
            placed = true;
            break;
        case Step::run:
            staged.runs << last;
            placed = true;
            break;
        }
    }
    return place_last();
}

// Everything staged, parents before what they hold. Links are entries of their own, never
// followed.
QStringList staged_entries(const QString& tree)
{
    QStringList entries;
    QDirIterator it(tree, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(tree).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

bool replace(const Staged& staged, Journal& journal, QString& error)
{
    const QString tree = staged.staging + QStringLiteral("/tree");
    const QString backups = staged.staging + QStringLiteral("/backup");
    for (const QString& relative : staged_entries(tree)) {
        const QString source = tree + '/' + relative;
        const QFileInfo incoming(source);
        Change change{staged.folder + '/' + relative, {}, incoming.isDir() && !incoming.isSymLink()};
        const QFileInfo existing(change.target);
        if (change.folder && existing.isDir() && !existing.isSymLink())
            continue; // the folder is there; what it holds is replaced one by one
        if (present(change.target))
            change.backup = backups + '/' + relative;
        if (!journal.note(change, error))
            return false;
        if (!change.backup.isEmpty() && !move_into(change.target, change.backup, error))
            return false;
        const bool made = change.folder ? QDir().mkdir(change.target) : move_into(source, change.target, error);
        if (!made) {
            if (error.isEmpty())
                error = QStringLiteral("cannot create %1").arg(change.target);
            return false;
        }
    }
    return true;
}

bool run_installer(const Staged& staged, const QString& program, const Limits& limits, QString& error)
{
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    qInfo("updatehost: running %s", qUtf8Printable(program));
    QProcess process;
    process.setWorkingDirectory(staged.folder);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Nobody is there to answer an installer that asks.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {});
    const int wait = int(std::min<qint64>(limits.run_ms, limits.whole.remainingTime()));
    if (!process.waitForFinished(wait)) {
        const bool ran = process.state() != QProcess::NotRunning;
        process.kill();
        process.waitForFinished(5000);
        error = ran ? QStringLiteral("%1 did not finish within %2 s").arg(program).arg(wait / 1000)
                    : QStringLiteral("%1 failed (%2)").arg(program, process.errorString());
        return false;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 failed (%2)").arg(program, process.exitStatus() == QProcess::NormalExit
                                                                  ? QStringLiteral("exit code %1").arg(process.exitCode())
                                                                  : process.errorString());
        return false;
    }
    return true;
}

bool install(std::vector<Staged>& components, const QString& journal_path, const Limits& limits, QString& error)
{
    QNetworkAccessManager network;
    for (Staged& staged : components) {
        if (!stage(network, staged, limits, error))
            return false;
    }
    Journal journal(journal_path);
    for (const Staged& staged : components) {
        // Noted first, so undone last: the backups in it are put back before it goes.
        if (!journal.note({staged.staging, {}, true, true}, error))
            return false;
    }
    for (const Staged& staged : components) {
        if (!replace(staged, journal, error)) {
            journal.put_back();
            return false;
        }
    }
    for (const Staged& staged : components) {
        for (const QString& program : staged.runs) {
            if (!run_installer(staged, program, limits, error)) {
                journal.put_back();
                return false;
            }
        }
    }
    journal.finish();
    return true;
}

// The component's folder as the system sees it: libarchive refuses to write through a link,
// and a user's folder may well be reached through one.
QString real_folder(const QString& base_path)
{
    QDir().mkpath(base_path);
    const QString real = QFileInfo(base_path).canonicalFilePath();
    return real.isEmpty() ? base_path : real;
}

QString journal_path(const QString& state_dir)
{
    return state_dir + QStringLiteral("/lumawell-updatehost.journal");
}

} // namespace

bool wait_for_exit(const QString& path, int timeout_ms)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty())
        return true;
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        bool running = false;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")) == target) {
                running = true;
                break;
            }
        }
        if (!running)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

std::unique_ptr<QLockFile> begin_run(const QString& state_dir)
{
    auto lock = std::make_unique<QLockFile>(state_dir + QStringLiteral("/lumawell-updatehost.lock"));
    // A run may take its whole limit; only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    Journal::recover(journal_path(state_dir));
    return lock;
}

Result carry_out(const updater::Plan& plan, const QString& state_dir, const Limits& limits)
{
    const QString journal = journal_path(state_dir);
    std::vector<Staged> components;
    for (const Component& component : plan.components) {
        const bool created = !QFileInfo::exists(component.base_path);
        const QString folder = real_folder(component.base_path);
        components.push_back({&component, folder, folder + QStringLiteral("/.lumawell-update"), {}, created});
    }
    Result result{Result::installed, {}};
    const int wait = int(std::min<qint64>(60000, limits.whole.remainingTime()));
    if (!wait_for_exit(plan.return_to, wait))
        result = {Result::failed, QStringLiteral("%1 is still running").arg(plan.return_to)};
    else if (!install(components, journal, limits, result.message))
        result.outcome = Result::failed;
    for (const Staged& staged : components) {
        QDir(staged.staging).removeRecursively();
        // A new plugin that did not arrive leaves no empty folder for the next start to scan.
        if (staged.created && result.outcome != Result::installed)
            QDir().rmdir(staged.folder);
    }
    return result;
}

} // namespace luma::updatehost
