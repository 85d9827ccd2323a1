/*
 * Prepares and starts the update host, and on the next start reads its result and removes what it
 * left. install_updates writes a manifest of each node that will update and is not skipped, with
 * each such node's signed manifest and signature, into a fresh folder. It copies the host
 * executable there, runs the copy detached with the trusted keys and the manifest path, and
 * records every written path in update.json in the data folder. clean_up_handoff reads that
 * record, turns result.json into a status line, and removes each path and then the record.
 */
#include "handoff.h"

#include "pluginhost/app_paths.h"
#include "widgets/texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <unistd.h>

namespace luma::updater {

namespace {

// The update host beside the executable; its copy has no suffix on this system.
constexpr const char* host_program = "/lumawell-updatehost";

// Truncates any existing file; on a failed open or a short write, error gets the file's reason.
bool write_file(const QString& path, const QByteArray& data, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// Folders are removed with rmdir, so only an empty folder goes; the record therefore lists a
// folder after the files it holds.
void remove_logged(const QString& path)
{
    QString error;
    if (QFileInfo(path).isDir()) {
        if (::rmdir(QFile::encodeName(path).constData()) != 0)
            error = qt_error_string(errno);
    } else {
        QFile file(path);
        if (!file.remove())
            error = file.errorString();
    }
    if (error.isEmpty())
        qInfo("updater: cleaned up %s", qUtf8Printable(path));
    else
        qWarning("updater: failed to clean up %s: %s", qUtf8Printable(path), qUtf8Printable(error));
}

// The update host's report on the hand-off, as one status-bar line (logged as well).
QString read_result(const QString& path)
{
    QFile file(path);
    // No file means the host never wrote a result.
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("updater: the update host left no result: it was stopped before it finished");
        return widgets::tr_text("StartUp.UpdateInterrupted");
    }
    const QJsonObject result = QJsonDocument::fromJson(file.readAll()).object();
    // Unparsable content reads as installed false with an empty message.
    if (!result.value(QLatin1String("installed")).toBool()) {
        const QString message = result.value(QLatin1String("message")).toString();
        qWarning("updater: the update failed, nothing was changed: %s", qUtf8Printable(message));
        return widgets::tr_args("StartUp.UpdateFailed.%1", {message});
    }
    QStringList installed;
    for (const QJsonValue& component : result.value(QLatin1String("components")).toArray())
        installed << component[QLatin1String("name")].toString() + ' ' + component[QLatin1String("version")].toString();
    qInfo("updater: installed %s", qUtf8Printable(installed.join(QStringLiteral(", "))));
    return widgets::tr_args("StartUp.UpdateInstalled.%1", {installed.join(QStringLiteral(", "))});
}

bool hands_off(const GraphNode& node)
{
    return node.status == NodeStatus::will_update && !node.skip;
}

// The name, in the hand-off folder, of the signed manifest a node's steps come from.
QString signed_name(const GraphNode& node)
{
    return node.record.id + QStringLiteral(".manifest.json");
}

// Puts each handed-off node's signed manifest and its signature in folder, for the host to
// check again; adds their paths to written.
bool write_signed_manifests(const Graph& graph, const QString& folder, QJsonArray& written, QString& error)
{
    for (const GraphNode& node : graph) {
        if (!hands_off(node))
            continue;
        const QString path = folder + '/' + signed_name(node);
        // The .sig file gets the signature bytes exactly as kept in the record.
        if (!write_file(path, node.record.signed_manifest, error)
            || !write_file(path + QStringLiteral(".sig"), node.record.signature, error))
            return false;
        written << path << path + QStringLiteral(".sig");
    }
    return true;
}

} // namespace

// Hand-off folders go under the cache location; return_to is this executable, so the host starts
// the same program again.
HandoffPaths default_handoff_paths()
{
    return {pluginhost::install_dir(), pluginhost::data_dir(),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation),
            QCoreApplication::applicationFilePath()};
}

// Each component's steps are the chosen entry's array for the record's required method: the same
// array the host compares with the signed manifest. publicKey is the signing key in base64.
QJsonObject make_updater_manifest(const Graph& graph, const QString& return_to)
{
    QJsonArray components;
    for (const GraphNode& node : graph) {
        if (!hands_off(node))
            continue;
        components.append(QJsonObject{
            {QStringLiteral("id"), node.record.id},
            {QStringLiteral("name"), node.record.name},
            {QStringLiteral("version"), node.chosen_entry()->version.toString()},
            {QStringLiteral("basePath"), node.record.base_path},
            {QStringLiteral("baseUrl"), node.record.base_url()},
            {QStringLiteral("steps"), node.chosen_entry()->methods.value(node.record.required_method())},
            {QStringLiteral("manifest"), signed_name(node)},
            {QStringLiteral("signature"), signed_name(node) + QStringLiteral(".sig")},
            {QStringLiteral("publicKey"), QString::fromLatin1(node.record.signing_key.toBase64())},
        });
    }
    return {{QStringLiteral("returnTo"), return_to},
            {QStringLiteral("returnToName"), QStringLiteral("Lumawell")},
            {QStringLiteral("components"), components}};
}

int install_updates(const Graph& graph, const HandoffPaths& paths, const QList<PublicKey>& program_keys)
{
    // 1. The updater manifest, in a folder only this user can enter.
    QDir().mkpath(paths.handoff_parent);
    // QTemporaryDir creates the folder for this user only and removes it on any early return until
    // setAutoRemove(false).
    QTemporaryDir folder(paths.handoff_parent + QStringLiteral("/lumaupdate-XXXXXX"));
    QString error;
    // The stem, such as ".../lumaupdate.1a2b3c", is the host copy's path, and with ".json" added
    // it is the manifest's path.
    const QString stem = folder.path() + QStringLiteral("/lumaupdate.")
        + QUuid::createUuid().toString(QUuid::Id128).left(6);
    const QString manifest = stem + QStringLiteral(".json");
    const QByteArray json = QJsonDocument(make_updater_manifest(graph, paths.return_to)).toJson();
    // The reason is kept here because the combined check below cannot tell which step failed.
    if (!folder.isValid())
        error = folder.errorString();
    // The manifest is listed first, because clean_up_handoff finds the hand-off folder, and
    // result.json in it, from the first path.
    QJsonArray cleanup_files{manifest};
    if (!folder.isValid() || !write_file(manifest, json, error)
        || !write_signed_manifests(graph, folder.path(), cleanup_files, error)) {
        qWarning("updater: failed to create manifest file: %s", qUtf8Printable(error));
        return 1;
    }
    // From here on the folder outlives this object, for the host to read.
    folder.setAutoRemove(false);
    qInfo("updater: written manifest to %s", qUtf8Printable(manifest));

    // 2. The host program runs from a copy, so that it can replace its own original.
    const QString original = paths.install_dir + QLatin1String(host_program);
    QFile source(original);
    if (!source.copy(stem)) {
        qWarning("updater: failed to copy %s to %s: %s", qUtf8Printable(original), qUtf8Printable(stem),
                 qUtf8Printable(source.errorString()));
        return 1;
    }
    // Owner-only read, write and execute, whatever the original's permissions were.
    QFile::setPermissions(stem, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qInfo("updater: copied %s to %s", qUtf8Printable(original), qUtf8Printable(stem));

    // 3. What the next start removes.
    const QString record = paths.data_dir + QStringLiteral("/update.json");
    // The copy and then the folder come last, so the folder is already empty when rmdir reaches
    // it.
    cleanup_files << stem << folder.path();
    const QJsonObject cleanup{{QStringLiteral("cleanupFiles"), cleanup_files}};
    // Written before the host starts, so the next start finds and removes the hand-off even if
    // starting the host fails below.
    if (!write_file(record, QJsonDocument(cleanup).toJson(), error)) {
        qWarning("updater: failed to create %s: %s", qUtf8Printable(record), qUtf8Printable(error));
        return 1;
    }
    qInfo("updater: written data to %s", qUtf8Printable(record));

    // 4. The host outlives this process.
    QProcess process;
    process.setProgram(stem);
    QStringList arguments;
    // Passing the keys lets the host trust, for the program's manifest, the same keys this updater
    // trusted.
    for (const PublicKey& key : program_keys)
        arguments << QStringLiteral("--trust") << QString::fromLatin1(key.toBase64());
    process.setArguments(arguments << manifest);
    // Detached, so the host keeps running after this process quits.
    if (!process.startDetached()) {
        qWarning("updater: failed to start %s: %s", qUtf8Printable(stem),
                 qUtf8Printable(process.errorString()));
        return 1;
    }
    qInfo("updater: started %s", qUtf8Printable(stem));
    return 0;
}

QString clean_up_handoff(const QString& data_dir)
{
    const QString record = data_dir + QStringLiteral("/update.json");
    QFile file(record);
    // Nothing to report when there is no record, as when no update was handed off.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray paths =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("cleanupFiles")).toArray();
    file.close();
    QString outcome;
    if (!paths.isEmpty()) {
        // result.json sits beside the first path, the manifest.
        const QString result = QFileInfo(paths[0].toString()).path() + QStringLiteral("/result.json");
        outcome = read_result(result);
        // read_result runs before the removal, and a missing result is still reported.
        if (QFileInfo::exists(result))
            remove_logged(result);
    }
    for (const QJsonValue& path : paths) {
        // Empty entries are skipped, so a malformed record never removes an empty path.
        if (!path.toString().isEmpty())
            remove_logged(path.toString());
    }
    remove_logged(record);
    return outcome;
}

} // namespace luma::updater
