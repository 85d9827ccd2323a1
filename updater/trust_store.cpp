#include "trust_store.h"

#include <QSettings>

namespace luma::updater {

namespace {

// Component ids hold dots, which settings keys keep; a slash could not occur in a valid id.
QString key_of(const char* group, const QString& id)
{
    return QStringLiteral("Updates/%1/%2").arg(QLatin1String(group), id);
}

} // namespace

PublicKey pinned_key(QSettings& settings, const QString& plugin_id)
{
    return read_public_key(settings.value(key_of("PluginKeys", plugin_id)).toByteArray());
}

void pin_key(QSettings& settings, const QString& plugin_id, const PublicKey& key)
{
    settings.setValue(key_of("PluginKeys", plugin_id), key.toBase64());
}

qint64 last_sequence(QSettings& settings, const QString& component_id)
{
    return settings.value(key_of("Sequences", component_id), -1).toLongLong();
}

void note_sequence(QSettings& settings, const QString& component_id, qint64 sequence)
{
    settings.setValue(key_of("Sequences", component_id), sequence);
}

} // namespace luma::updater
