#include "ignored_versions.h"

#include <QSettings>

namespace luma::updater {

namespace {
const QString group = QStringLiteral("Updates/IgnoredVersions");
}

IgnoredVersions read_ignored_versions(QSettings& settings)
{
    IgnoredVersions ignored;
    const int count = settings.beginReadArray(group);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        const QString id = settings.value(QStringLiteral("PluginId")).toString();
        const QVersionNumber version = parse_version(settings.value(QStringLiteral("Version")).toString());
        if (!id.isEmpty() && !version.isNull())
            ignored.insert(id, version);
    }
    settings.endArray();
    return ignored;
}

void record_skipped_versions(QSettings& settings, const Graph& graph)
{
    IgnoredVersions ignored = read_ignored_versions(settings);
    for (const GraphNode& node : graph) {
        if (node.status != NodeStatus::will_update || !node.skip)
            continue;
        const QVersionNumber& version = node.chosen_entry()->version;
        if (ignored.value(node.record.id) < version)
            ignored.insert(node.record.id, version);
    }
    settings.remove(group);
    settings.beginWriteArray(group, int(ignored.size()));
    int i = 0;
    for (auto it = ignored.begin(); it != ignored.end(); ++it, ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("PluginId"), it.key());
        settings.setValue(QStringLiteral("Version"), it.value().toString());
    }
    settings.endArray();
}

} // namespace luma::updater
