/*
 * Checks each component of a hand-off against the signed manifest the updater left beside it. The
 * named key must be readable; for the component whose folder is the program's folder, it must also
 * be one of the program keys. The manifest file must verify against its signature file with that
 * key. Its steps must equal one method of an entry with the same version. The first failing
 * component decides the message.
 */
#include "signed_plan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace luma::updatehost {

namespace {

// Refusing a slash or a leading dot keeps reads to plain names in the hand-off folder; a refused
// or unreadable name gives empty bytes.
QByteArray read_beside(const QString& folder, const QString& name)
{
    // Only a plain name inside the hand-off folder.
    if (name.isEmpty() || name.contains('/') || name.startsWith('.'))
        return {};
    QFile file(folder + '/' + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether one of manifest's entries, of the given version, has steps as one of its methods.
bool offers(const QByteArray& manifest, const QString& version, const QJsonArray& steps)
{
    for (const QJsonValue& entry : QJsonDocument::fromJson(manifest).object().value(QLatin1String("entries")).toArray()) {
        if (entry[QLatin1String("version")].toString() != version)
            continue;
        const QJsonObject methods = entry[QLatin1String("methods")].toObject();
        for (auto it = methods.begin(); it != methods.end(); ++it) {
            // QJsonArray equality compares whole values, so the steps must match an offered method
            // exactly and in order.
            if (it.value().toArray() == steps)
                return true;
        }
    }
    return false;
}

} // namespace

QString signed_plan_problem(const updater::Plan& plan, const QString& folder,
                            const QList<updater::PublicKey>& program_keys)
{
    const QString program_folder = QFileInfo(plan.return_to).path();
    for (const updater::Component& component : plan.components) {
        const updater::PublicKey key = updater::read_public_key(component.public_key);
        // cleanPath lets a base path such as "a/b/" match the program folder "a/b".
        const bool program = QDir::cleanPath(component.base_path) == program_folder;
        if (key.isEmpty() || (program && !program_keys.contains(key)))
            return QStringLiteral("the manifest of %1 is not signed by a trusted key").arg(component.id);
        const QByteArray manifest = read_beside(folder, component.manifest_file);
        if (!updater::verify_signature(manifest, read_beside(folder, component.signature_file), key))
            return QStringLiteral("the manifest of %1 is not signed by a trusted key").arg(component.id);
        if (!offers(manifest, component.version, component.raw_steps))
            return QStringLiteral("the steps of %1 are not those its signed manifest offers").arg(component.id);
    }
    return {};
}

} // namespace luma::updatehost
