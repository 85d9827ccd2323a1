#include "plan.h"

#include "url_policy.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace luma::updater {

namespace {

bool is_sha256(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return hex.match(text).hasMatch();
}

// A JSON number that is a whole, non-negative byte count (JSON has only doubles).
std::optional<qint64> byte_count(const QJsonValue& value)
{
    if (!value.isDouble())
        return {};
    const double number = value.toDouble();
    if (number < 0 || number > 9.0e15 || std::floor(number) != number)
        return {};
    return qint64(number);
}

QString read_download(const QJsonObject& object, const QUrl& base, Step& step)
{
    const QUrl url(object.value(QLatin1String("download")).toString());
    if (!url.isValid() || url.isEmpty())
        return QStringLiteral("download is not an address");
    if (!url.isRelative() && !is_allowed_url(url))
        return QStringLiteral("download %1: %2").arg(url.toString(), url_refusal());
    step.url = base.resolved(url);
    const std::optional<qint64> size = byte_count(object.value(QLatin1String("size")));
    if (!size)
        return QStringLiteral("size is not a whole number of bytes");
    step.size = *size;
    const QString sha256 = object.value(QLatin1String("sha256")).toString();
    if (!is_sha256(sha256))
        return QStringLiteral("sha256 is not 64 hexadecimal digits");
    step.sha256 = sha256.toLower().toLatin1();
    return {};
}

QString read_step(const QJsonObject& object, const QUrl& base, bool after_download, Step& step)
{
    const bool download = object.contains(QLatin1String("download"));
    const bool extract = object.contains(QLatin1String("extract"));
    const bool run = object.contains(QLatin1String("run"));
    if (int(download) + int(extract) + int(run) != 1)
        return QStringLiteral("is not exactly one of download, extract and run");
    step.kind = download ? Step::download : extract ? Step::extract : Step::run;
    if (!download && !after_download)
        return QStringLiteral("%1 does not follow a download").arg(extract ? "extract" : "run");
    if (download) {
        if (QString problem = read_download(object, base, step); !problem.isEmpty())
            return problem;
    }
    if (run)
        return {};
    const QJsonValue destination = object.value(QLatin1String("destination"));
    step.destination = destination.toString();
    if (!destination.isString() || step.destination.isEmpty() || !is_inside(step.destination))
        return QStringLiteral("destination \"%1\" is not inside the component's folder").arg(step.destination);
    return {};
}

} // namespace

std::optional<std::vector<Step>> read_steps(const QJsonArray& steps, const QUrl& base, QString& error)
{
    if (steps.isEmpty()) {
        error = QStringLiteral("there are no steps");
        return {};
    }
    std::vector<Step> read;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        Step step;
        const bool after_download = !read.empty();
        const QString problem = steps[k].isObject()
            ? read_step(steps[k].toObject(), base, after_download, step)
            : QStringLiteral("is not an object");
        if (!problem.isEmpty()) {
            error = QStringLiteral("[%1]: %2").arg(k).arg(problem);
            return {};
        }
        read.push_back(std::move(step));
    }
    return read;
}

bool is_inside(const QString& relative)
{
    if (relative.startsWith('/') || relative.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = relative.split('/');
    return !parts.contains(QStringLiteral(".."));
}

bool is_component_id(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9-]+)+$"));
    return pattern.match(id).hasMatch();
}

bool read_plan(const QByteArray& json, Plan& plan, QString& error)
{
    QJsonParseError parse;
    const QJsonObject root = QJsonDocument::fromJson(json, &parse).object();
    if (parse.error != QJsonParseError::NoError) {
        error = parse.errorString();
        return false;
    }
    plan.return_to = root.value(QLatin1String("returnTo")).toString();
    for (const QJsonValue& value : root.value(QLatin1String("components")).toArray()) {
        const QJsonObject object = value.toObject();
        Component component;
        component.id = object.value(QLatin1String("id")).toString();
        component.name = object.value(QLatin1String("name")).toString();
        component.version = object.value(QLatin1String("version")).toString();
        component.base_path = object.value(QLatin1String("basePath")).toString();
        if (!is_component_id(component.id)) {
            error = QStringLiteral("component id \"%1\" is not a reverse-domain name").arg(component.id);
            return false;
        }
        if (!QDir::isAbsolutePath(component.base_path)) {
            error = QStringLiteral("component %1 has no absolute basePath").arg(component.id);
            return false;
        }
        // A plugin lives in the folder its id names; only the program itself lives elsewhere.
        const QString folder = QDir::cleanPath(component.base_path);
        if (QFileInfo(folder).fileName() != component.id && folder != QFileInfo(plan.return_to).path()) {
            error = QStringLiteral("component %1 is not in a folder of its own name").arg(component.id);
            return false;
        }
        component.manifest_file = object.value(QLatin1String("manifest")).toString();
        component.signature_file = object.value(QLatin1String("signature")).toString();
        component.public_key = object.value(QLatin1String("publicKey")).toString().toLatin1();
        component.raw_steps = object.value(QLatin1String("steps")).toArray();
        const QUrl base(object.value(QLatin1String("baseUrl")).toString());
        std::optional<std::vector<Step>> steps = read_steps(component.raw_steps, base, error);
        if (!steps) {
            error = QStringLiteral("component %1: steps%2").arg(component.id, error);
            return false;
        }
        component.steps = std::move(*steps);
        plan.components.push_back(std::move(component));
    }
    return true;
}

} // namespace luma::updater
