#include "manifest.h"

#include "plan.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace luma::updater {

namespace {

// Why a manifest was refused, without the "<id> updater: failed to validate manifest: " head.
using Refusal = std::optional<QString>;

Refusal read_versions(const QJsonObject& object, const QString& where, VersionMap& into)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVersionNumber version = parse_version(it.value().toString());
        if (version.isNull())
            return QStringLiteral("%1.%2 is an invalid version").arg(where, it.key());
        into.insert(it.key(), version);
    }
    return {};
}

Refusal check_step(const QJsonObject& step, const QString& where)
{
    const bool download = step.contains(QLatin1String("download"));
    const int kinds = int(download) + int(step.contains(QLatin1String("run")))
        + int(step.contains(QLatin1String("extract")));
    if (kinds == 0)
        return where + QStringLiteral(" must have at least download, run or extract");
    if (kinds > 1)
        return where + QStringLiteral(" can only have either download, run or extract");
    QStringList required;
    if (download)
        required = {QStringLiteral("destination"), QStringLiteral("sha256"), QStringLiteral("size")};
    else if (step.contains(QLatin1String("extract")))
        required = {QStringLiteral("destination")};
    for (const QString& key : required) {
        if (!step.contains(key))
            return QStringLiteral("%1.%2 is missing").arg(where, key);
    }
    return {};
}

Refusal read_entry(const QJsonObject& object, int index, ManifestEntry& entry)
{
    const QString where = QStringLiteral("entries[%1]").arg(index);
    const QJsonValue version = object.value(QLatin1String("version"));
    if (version.isUndefined())
        return where + QStringLiteral(".version is missing");
    entry.version = parse_version(version.toString());
    if (entry.version.isNull())
        return where + QStringLiteral(".version is an invalid version");
    const QJsonValue description = object.value(QLatin1String("descriptionUrl"));
    if (description.isUndefined())
        return where + QStringLiteral(".descriptionUrl is missing");
    entry.description_url = description.toString();
    entry.release_date = QDateTime::fromString(object.value(QLatin1String("releaseDate")).toString(),
                                               Qt::ISODateWithMs);
    if (Refusal refusal = read_versions(object.value(QLatin1String("provides")).toObject(),
                                        where + QStringLiteral(".provides"), entry.provides))
        return refusal;
    if (Refusal refusal = read_versions(object.value(QLatin1String("requires")).toObject(),
                                        where + QStringLiteral(".requires"), entry.requirements))
        return refusal;
    const QJsonValue methods = object.value(QLatin1String("methods"));
    if (methods.isUndefined())
        return where + QStringLiteral(".methods is missing");
    const QJsonObject by_name = methods.toObject();
    for (auto it = by_name.begin(); it != by_name.end(); ++it) {
        const QJsonArray steps = it.value().toArray();
        if (steps.isEmpty())
            return where + QStringLiteral(".methods is empty");
        for (qsizetype j = 0; j < steps.size(); ++j) {
            const QString step_where = QStringLiteral("%1.methods.%2[%3]").arg(where, it.key()).arg(j);
            if (Refusal refusal = check_step(steps[j].toObject(), step_where))
                return refusal;
        }
        // What the update host would refuse is refused here, before the user accepts it.
        QString problem;
        if (!read_steps(steps, QUrl(), problem))
            return QStringLiteral("%1.methods.%2%3").arg(where, it.key(), problem);
        entry.methods.insert(it.key(), steps);
    }
    return {};
}

Refusal read_document(const QJsonObject& root, Manifest& manifest)
{
    const QJsonValue format = root.value(QLatin1String("formatVersion"));
    if (format.isUndefined())
        return QStringLiteral("formatVersion is missing");
    manifest.format_version = format.toInt();
    if (manifest.format_version != 1)
        return QStringLiteral("formatVersion %1 is not supported").arg(manifest.format_version);
    // Read here, judged by the loader: a manifest read on its own (a test, a fuzzer) needs none.
    manifest.expires = QDateTime::fromString(root.value(QLatin1String("expires")).toString(), Qt::ISODateWithMs);
    if (root.value(QLatin1String("sequence")).isDouble())
        manifest.sequence = root.value(QLatin1String("sequence")).toInteger(-1);
    const QJsonValue entries = root.value(QLatin1String("entries"));
    if (!entries.isArray())
        return QStringLiteral("entries is missing");
    const QJsonArray list = entries.toArray();
    if (list.isEmpty())
        return QStringLiteral("entries is empty");
    for (qsizetype i = 0; i < list.size(); ++i) {
        ManifestEntry entry;
        if (Refusal refusal = read_entry(list[i].toObject(), int(i), entry))
            return refusal;
        manifest.entries.push_back(std::move(entry));
    }
    return {};
}

} // namespace

QVersionNumber parse_version(const QString& text)
{
    qsizetype end = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &end);
    return end == text.size() ? version : QVersionNumber();
}

std::optional<Manifest> read_manifest(const QByteArray& body, const QString& component_id, QString* reason)
{
    const QByteArray id = component_id.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("%s updater: failed to parse manifest: %s", id.constData(),
                 qUtf8Printable(error.errorString()));
        if (reason)
            *reason = QStringLiteral("The manifest is not valid: %1").arg(error.errorString());
        return {};
    }
    Manifest manifest;
    if (Refusal refusal = read_document(document.object(), manifest)) {
        qWarning("%s updater: failed to validate manifest: %s", id.constData(), qUtf8Printable(*refusal));
        if (reason)
            *reason = QStringLiteral("The manifest is not valid: %1").arg(*refusal);
        return {};
    }
    return manifest;
}

} // namespace luma::updater
