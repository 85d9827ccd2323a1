/*
 * Turns the hand-off manifest's JSON into a Plan, rejecting the whole manifest at the first
 * component without a basePath or the first step that breaks a rule. A download needs a size and a
 * 64-character sha256, and an extract or run must come after a download of its component. Download
 * URLs are resolved against the component's baseUrl. Each download or extract destination must
 * pass is_inside.
 */
#include "plan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace luma::updatehost {

namespace {

// The first of download, extract or run found in the object decides the kind. The sha256 is
// lower-cased, so upper-case hex is accepted; a missing size reads as -1 and is refused.
std::optional<Step> read_step(const QJsonObject& object, const QUrl& base, QString& error)
{
    Step step;
    if (object.contains(QLatin1String("download"))) {
        step.url = base.resolved(QUrl(object.value(QLatin1String("download")).toString()));
        step.sha256 = object.value(QLatin1String("sha256")).toString().toLower().toLatin1();
        step.size = object.value(QLatin1String("size")).toInteger(-1);
        if (step.size < 0 || step.sha256.size() != 64) {
            error = QStringLiteral("download %1 lacks a size or sha256").arg(step.url.toString());
            return {};
        }
    } else if (object.contains(QLatin1String("extract"))) {
        step.kind = Step::extract;
    } else if (object.contains(QLatin1String("run"))) {
        step.kind = Step::run;
    } else {
        error = QStringLiteral("a step is neither download, extract nor run");
        return {};
    }
    step.destination = object.value(QLatin1String("destination")).toString();
    // Run steps skip this check, so their destination may be empty or anything.
    if (step.kind != Step::run && !is_inside(step.destination)) {
        error = QStringLiteral("destination %1 leaves the component's folder").arg(step.destination);
        return {};
    }
    return step;
}

} // namespace

// Lexical only: "a/../b" is refused although it stays inside, and an empty string passes. Any
// backslash is refused outright.
bool is_inside(const QString& relative)
{
    if (relative.startsWith('/') || relative.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = relative.split('/');
    return !parts.contains(QStringLiteral(".."));
}

std::optional<Plan> read_plan(const QByteArray& json, QString& error)
{
    QJsonParseError parse;
    const QJsonObject root = QJsonDocument::fromJson(json, &parse).object();
    // Text that is not JSON fails with the parser's message. Valid JSON that is not an object
    // reads as an empty object, giving a plan with no components.
    if (parse.error != QJsonParseError::NoError) {
        error = parse.errorString();
        return {};
    }
    Plan plan;
    plan.return_to = root.value(QLatin1String("returnTo")).toString();
    for (const QJsonValue& value : root.value(QLatin1String("components")).toArray()) {
        const QJsonObject object = value.toObject();
        Component component;
        component.name = object.value(QLatin1String("name")).toString();
        component.base_path = object.value(QLatin1String("basePath")).toString();
        if (component.base_path.isEmpty()) {
            error = QStringLiteral("component %1 has no basePath").arg(component.name);
            return {};
        }
        const QUrl base(object.value(QLatin1String("baseUrl")).toString());
        for (const QJsonValue& step : object.value(QLatin1String("steps")).toArray()) {
            std::optional<Step> read = read_step(step.toObject(), base, error);
            if (!read)
                return {};
            // Any earlier download counts, not only the step just before. For example, download,
            // extract, run is accepted, while extract first is refused.
            const bool after_download = std::any_of(component.steps.begin(), component.steps.end(),
                                                    [](const Step& s) { return s.kind == Step::download; });
            if (read->kind != Step::download && !after_download) {
                error = QStringLiteral("an extract or run step of %1 does not follow a download").arg(component.name);
                return {};
            }
            component.steps.push_back(*read);
        }
        plan.components.push_back(std::move(component));
    }
    return plan;
}

} // namespace luma::updatehost
