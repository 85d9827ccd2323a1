// Update manifests: the JSON document a component's update URL serves, read into entries and
// checked rule by rule. Pure functions, any thread.
#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QVersionNumber>

#include <optional>
#include <vector>

namespace luma::updater {

using VersionMap = QMap<QString, QVersionNumber>;

struct ManifestEntry {
    QVersionNumber version;
    QString description_url;
    QDateTime release_date; // invalid when missing or unreadable
    VersionMap provides;
    VersionMap requirements; // name -> lowest version accepted
    QMap<QString, QJsonArray> methods; // method name -> steps, copied unread for the update host
};

struct Manifest {
    int format_version = 0;
    std::vector<ManifestEntry> entries;
    QDateTime expires;  // "expires": invalid when missing or unreadable
    qint64 sequence = -1; // "sequence": -1 when missing
};

// Reads body as the update manifest of component_id. The first rule it breaks is logged as a
// warning ("<id> updater: failed to ...") and, in words for the user, put in reason when
// given; the whole manifest is refused.
std::optional<Manifest> read_manifest(const QByteArray& body, const QString& component_id, QString* reason = nullptr);

// A whole dotted version number ("1.2.0"); null for anything else ("1.2-beta", "", "x").
QVersionNumber parse_version(const QString& text);

} // namespace luma::updater
