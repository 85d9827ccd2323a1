// lumawell-updatehost: installs the updates Lumawell handed off, then starts Lumawell again.
// Its argument is the path of the hand-off manifest; "--limits STALL,RUN,WHOLE" (milliseconds)
// shortens its waits for tests, and each "--trust KEY" adds a key trusted for the program's
// own manifest besides the compiled-in ones (the updater passes the keys it trusted).
// Whatever happens, the outcome is written to "result.json" in the hand-off folder for the
// program's next start, and the program is started again (unless another host is at work,
// which will do that).
#include "host.h"
#include "signed_plan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using luma::updatehost::Result;

// Parses "STALL,RUN,WHOLE" as three integers; any other count of parts, or a part that is not an
// integer, gives nothing. WHOLE is counted from the moment it is parsed. Example: "1000,2000,5000"
// gives a 1 s stall limit, a 2 s installer limit and 5 s for the whole run.
std::optional<luma::updatehost::Limits> read_limits(const QString& text)
{
    const QStringList parts = text.split(',');
    bool ok[3] = {};
    if (parts.size() != 3)
        return {};
    luma::updatehost::Limits limits;
    limits.stall_ms = parts[0].toInt(&ok[0]);
    limits.run_ms = parts[1].toInt(&ok[1]);
    limits.whole.setRemainingTime(parts[2].toInt(&ok[2]));
    if (!ok[0] || !ok[1] || !ok[2])
        return {};
    return limits;
}

// Writes result.json beside the manifest. "installed" is true only for Result::installed, and the
// result also holds the message and each component's name and version. The component list is empty
// when the manifest was never read. A failed write is only logged, as there is nowhere else to
// report it.
void write_result(const QString& folder, const luma::updater::Plan& plan, const Result& result)
{
    QJsonArray components;
    for (const luma::updater::Component& component : plan.components)
        components.append(QJsonObject{{QStringLiteral("name"), component.name},
                                      {QStringLiteral("version"), component.version}});
    const QJsonObject object{{QStringLiteral("installed"), result.outcome == Result::installed},
                             {QStringLiteral("message"), result.message},
                             {QStringLiteral("components"), components}};
    QFile file(folder + QStringLiteral("/result.json"));
    const QByteArray json = QJsonDocument(object).toJson();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size() || !file.flush())
        qWarning("updatehost: cannot write %s: %s", qUtf8Printable(file.fileName()), qUtf8Printable(file.errorString()));
}

// program_keys starts with the compiled-in keys; each --trust appends one.
struct Options {
    luma::updatehost::Limits limits;
    QList<luma::updater::PublicKey> program_keys = luma::updater::compiled_update_keys();
    QString manifest;
};

// Takes options in pairs while more than one argument is left, so the last argument is the
// manifest. Example: [--trust, K, m.json] takes the pair, then stops with m.json. An unknown
// option, a bad limit or an unreadable key gives nothing, as does leaving no manifest.
std::optional<Options> read_options(QStringList arguments)
{
    Options options;
    while (arguments.size() > 1) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--limits") && !arguments.isEmpty()) {
            const std::optional<luma::updatehost::Limits> limits = read_limits(arguments.takeFirst());
            if (!limits)
                return {};
            options.limits = *limits;
        } else if (option == QLatin1String("--trust") && !arguments.isEmpty()) {
            const luma::updater::PublicKey key = luma::updater::read_public_key(arguments.takeFirst().toLatin1());
            if (key.isEmpty())
                return {};
            options.program_keys << key;
        } else {
            return {};
        }
    }
    if (arguments.size() != 1)
        return {};
    options.manifest = arguments[0];
    return options;
}

// The lock comes first, so an interrupted run is put back before anything is read. Then the
// manifest is read, and its steps are checked against the signed manifests before carry_out
// touches the installation.
Result run(const Options& options, luma::updater::Plan& plan)
{
    const QString& manifest = options.manifest;
    const QString folder = QFileInfo(manifest).path();
    // The state folder is the parent of the hand-off folder, so hand-off folders under one parent
    // share one lock and journal.
    const std::unique_ptr<QLockFile> lock = luma::updatehost::begin_run(QFileInfo(folder).path());
    if (!lock)
        return {Result::busy, QStringLiteral("another update is being installed")};
    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly))
        return {Result::failed, QStringLiteral("cannot read %1: %2").arg(manifest, file.errorString())};
    QString error;
    if (!luma::updater::read_plan(file.readAll(), plan, error))
        return {Result::failed, QStringLiteral("the update was refused: %1").arg(error)};
    error = luma::updatehost::signed_plan_problem(plan, folder, options.program_keys);
    if (!error.isEmpty())
        return {Result::failed, QStringLiteral("the update was refused: %1").arg(error)};
    return luma::updatehost::carry_out(plan, QFileInfo(folder).path(), options.limits);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // mid(1) drops the program's own path.
    const std::optional<Options> options = read_options(QCoreApplication::arguments().mid(1));
    if (!options) {
        qWarning("usage: lumawell-updatehost [--limits STALL,RUN,WHOLE] [--trust KEY]... <manifest>");
        return 2;
    }
    const QString& manifest = options->manifest;
    luma::updater::Plan plan;
    const Result result = run(*options, plan);
    // A busy host writes no result and starts nothing; the host holding the lock does both.
    if (result.outcome == Result::busy) {
        qWarning("updatehost: %s; leaving it to that one", qUtf8Printable(result.message));
        return 3;
    }
    write_result(QFileInfo(manifest).path(), plan, result);
    if (result.outcome == Result::installed)
        qInfo("updatehost: installed %i component(s)", int(plan.components.size()));
    else
        qWarning("updatehost: update failed, nothing was changed: %s", qUtf8Printable(result.message));
    // The program is started again whether or not the update succeeded, unless return_to is empty,
    // as it is when the manifest was never read.
    if (!plan.return_to.isEmpty() && !QProcess::startDetached(plan.return_to, {}))
        qWarning("updatehost: failed to start %s", qUtf8Printable(plan.return_to));
    // Exit codes: 0 installed, 1 failed, 2 bad arguments, 3 busy.
    return result.outcome == Result::installed ? 0 : 1;
}
