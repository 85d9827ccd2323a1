#include "manifest_trust.h"

#include "trust_store.h"

#include "pluginhost/host_plugin.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <utility>

namespace luma::updater {

namespace {

bool is_program(const ComponentRecord& record)
{
    return record.id == QLatin1String(pluginhost::host_plugin_id);
}

// The keys that may sign record's manifest; empty (with why in reason) when there are none.
QList<PublicKey> keys_for(const ComponentRecord& record, const QByteArray& body,
                          const QList<PublicKey>& program_keys, QSettings& settings, QString& reason)
{
    if (is_program(record)) {
        if (program_keys.isEmpty()) {
            static bool said = false;
            if (!std::exchange(said, true))
                qWarning("updater: this build holds no key to check the program's own updates with "
                         "(dist/update-keys is empty), so it offers none");
            reason = QStringLiteral("The manifest cannot be checked: this build holds no update key");
        }
        return program_keys;
    }
    if (const PublicKey pinned = pinned_key(settings, record.id); !pinned.isEmpty())
        return {pinned};
    const PublicKey named = named_key(body);
    if (named.isEmpty())
        reason = QStringLiteral("The manifest names no key of its maker (publicKey)");
    return named.isEmpty() ? QList<PublicKey>{} : QList<PublicKey>{named};
}

// Why the manifest is no longer good, or nothing.
QString staleness(const Manifest& manifest, qint64 last_accepted)
{
    if (!manifest.expires.isValid())
        return QStringLiteral("The manifest has no expiry time");
    if (manifest.expires.addSecs(clock_skew_seconds) < QDateTime::currentDateTimeUtc())
        return QStringLiteral("The manifest expired on %1").arg(manifest.expires.toUTC().toString(Qt::ISODate));
    if (manifest.sequence < 0)
        return QStringLiteral("The manifest has no sequence number");
    if (manifest.sequence < last_accepted)
        return QStringLiteral("The manifest is older than one already accepted (sequence %1, not %2 or later)")
            .arg(manifest.sequence)
            .arg(last_accepted);
    return {};
}

} // namespace

PublicKey named_key(const QByteArray& body)
{
    return read_public_key(QJsonDocument::fromJson(body).object().value(QLatin1String("publicKey")).toString().toLatin1());
}

bool accept_manifest(ComponentRecord& record, const QByteArray& body, const QByteArray& signature,
                     const QList<PublicKey>& program_keys, QSettings& settings, QString& reason)
{
    const QByteArray id = record.id.toUtf8();
    const QList<PublicKey> keys = keys_for(record, body, program_keys, settings, reason);
    if (keys.isEmpty())
        return false;
    const PublicKey key = signing_key(body, signature, keys, reason);
    if (key.isEmpty()) {
        reason = QStringLiteral("The manifest %1").arg(reason);
        qWarning("%s updater: refusing manifest: %s", id.constData(), qUtf8Printable(reason));
        return false;
    }
    std::optional<Manifest> manifest = read_manifest(body, record.id, &reason);
    if (!manifest)
        return false;
    reason = staleness(*manifest, last_sequence(settings, record.id));
    if (!reason.isEmpty()) {
        qWarning("%s updater: refusing manifest: %s", id.constData(), qUtf8Printable(reason));
        return false;
    }
    note_sequence(settings, record.id, manifest->sequence);
    // An installed plugin seen for the first time since keys are pinned keeps the key it has
    // now; a new one's key is pinned when it is installed (pin_new_plugin_keys).
    if (!is_program(record) && !record.current_version.isNull() && pinned_key(settings, record.id).isEmpty()) {
        qInfo("%s updater: pinned its maker's key %s", id.constData(), qUtf8Printable(fingerprint(key)));
        pin_key(settings, record.id, key);
    }
    record.manifest = std::move(*manifest);
    record.signed_manifest = body;
    record.signature = signature;
    record.signing_key = key;
    return true;
}

} // namespace luma::updater
