// lumawell-updatehost: installs the updates Lumawell handed off, then starts Lumawell again.
// Its argument is the path of the hand-off manifest; "--limits STALL,RUN,WHOLE" (milliseconds)
// shortens its waits for tests. Whatever happens, the outcome is written to "result.json" in
// the hand-off folder for the program's next start, and the program is started again (unless
// another host is at work, which will do that).
#include "host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

using luma::updatehost::Result;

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

Result run(const QString& manifest, luma::updater::Plan& plan, const luma::updatehost::Limits& limits)
{
    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly))
        return {Result::failed, QStringLiteral("cannot read %1: %2").arg(manifest, file.errorString())};
    QString error;
    if (!luma::updater::read_plan(file.readAll(), plan, error))
        return {Result::failed, QStringLiteral("the update was refused: %1").arg(error)};
    const QString state_dir = QFileInfo(QFileInfo(manifest).path()).path();
    return luma::updatehost::carry_out(plan, state_dir, limits);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    std::optional<luma::updatehost::Limits> limits = luma::updatehost::Limits();
    if (arguments.size() == 3 && arguments[0] == QLatin1String("--limits")) {
        limits = read_limits(arguments[1]);
        arguments = arguments.mid(2);
    }
    if (arguments.size() != 1 || !limits) {
        qWarning("usage: lumawell-updatehost [--limits STALL,RUN,WHOLE] <manifest>");
        return 2;
    }
    const QString manifest = arguments[0];
    luma::updater::Plan plan;
    const Result result = run(manifest, plan, *limits);
    if (result.outcome == Result::busy) {
        qWarning("updatehost: %s; leaving it to that one", qUtf8Printable(result.message));
        return 3;
    }
    write_result(QFileInfo(manifest).path(), plan, result);
    if (result.outcome == Result::installed)
        qInfo("updatehost: installed %i component(s)", int(plan.components.size()));
    else
        qWarning("updatehost: update failed, nothing was changed: %s", qUtf8Printable(result.message));
    if (!plan.return_to.isEmpty() && !QProcess::startDetached(plan.return_to, {}))
        qWarning("updatehost: failed to start %s", qUtf8Printable(plan.return_to));
    return result.outcome == Result::installed ? 0 : 1;
}
