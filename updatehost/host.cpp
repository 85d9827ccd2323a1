#include "host.h"

#include "download.h"
#include "extract.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QThread>

namespace luma::updatehost {

namespace {

// One component on its way in: where its files are staged and the installers to run.
struct Staged {
    const Component* component;
    QString staging;
    QStringList runs;
};

// A file swapped in, and where the file it replaced was put (empty when there was none).
struct Replaced {
    QString target;
    QString backup;
};

bool move_into(const QString& from, const QString& to, QString& error)
{
    QDir().mkpath(QFileInfo(to).path());
    QFile file(from);
    if (file.rename(to))
        return true;
    error = QStringLiteral("cannot move %1 to %2: %3").arg(from, to, file.errorString());
    return false;
}

bool stage(QNetworkAccessManager& network, Staged& staged, QString& error)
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
        const QString installed = staged.component->base_path + '/' + destination;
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
            if (!download(network, step, last, error))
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

bool replace(const Staged& staged, std::vector<Replaced>& done, QString& error)
{
    const QString tree = staged.staging + QStringLiteral("/tree");
    const QString backups = staged.staging + QStringLiteral("/backup");
    QDirIterator it(tree, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = QDir(tree).relativeFilePath(source);
        Replaced replaced{staged.component->base_path + '/' + relative, {}};
        const QFileInfo existing(replaced.target);
        if (existing.exists() || existing.isSymLink()) {
            replaced.backup = backups + '/' + relative;
            if (!move_into(replaced.target, replaced.backup, error))
                return false;
        }
        if (!move_into(source, replaced.target, error)) {
            if (!replaced.backup.isEmpty())
                QFile::rename(replaced.backup, replaced.target);
            return false;
        }
        done.push_back(replaced);
    }
    return true;
}

void put_back(const std::vector<Replaced>& done)
{
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        QFile::remove(it->target);
        if (!it->backup.isEmpty() && !QFile::rename(it->backup, it->target))
            qWarning("updatehost: could not put back %s", qUtf8Printable(it->target));
    }
}

bool run_installer(const Staged& staged, const QString& program, QString& error)
{
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    qInfo("updatehost: running %s", qUtf8Printable(program));
    QProcess process;
    process.setWorkingDirectory(staged.component->base_path);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QStringLiteral("%1 failed (%2)").arg(program, process.error() == QProcess::UnknownError
                                                                  ? QStringLiteral("exit code %1").arg(process.exitCode())
                                                                  : process.errorString());
        return false;
    }
    return true;
}

bool install(std::vector<Staged>& components, QString& error)
{
    QNetworkAccessManager network;
    for (Staged& staged : components) {
        if (!stage(network, staged, error))
            return false;
    }
    std::vector<Replaced> done;
    for (const Staged& staged : components) {
        if (!replace(staged, done, error)) {
            put_back(done);
            return false;
        }
    }
    for (const Staged& staged : components) {
        for (const QString& program : staged.runs) {
            if (!run_installer(staged, program, error)) {
                put_back(done);
                return false;
            }
        }
    }
    return true;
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

bool carry_out(const Plan& plan)
{
    std::vector<Staged> components;
    for (const Component& component : plan.components)
        components.push_back({&component, component.base_path + QStringLiteral("/.lumawell-update"), {}});
    QString error;
    bool installed = false;
    if (!wait_for_exit(plan.return_to, 60000))
        error = QStringLiteral("%1 is still running").arg(plan.return_to);
    else
        installed = install(components, error);
    for (const Staged& staged : components)
        QDir(staged.staging).removeRecursively();
    if (installed)
        qInfo("updatehost: installed %i component(s)", int(components.size()));
    else
        qWarning("updatehost: update failed, nothing was changed: %s", qUtf8Printable(error));
    if (!plan.return_to.isEmpty() && !QProcess::startDetached(plan.return_to, {}))
        qWarning("updatehost: failed to start %s", qUtf8Printable(plan.return_to));
    return installed;
}

} // namespace luma::updatehost
