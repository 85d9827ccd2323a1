// What the updater remembers between checks to trust a manifest: per plugin the key its maker
// signs with (pinned when first seen), and per component the sequence number of the last
// manifest it accepted, so an older one cannot be replayed. Kept in the settings under
// "Updates/PluginKeys" and "Updates/Sequences". Main thread.
#pragma once

#include "signature.h"

class QSettings;

namespace luma::updater {

PublicKey pinned_key(QSettings& settings, const QString& plugin_id);
void pin_key(QSettings& settings, const QString& plugin_id, const PublicKey& key);

// The sequence of the last manifest accepted for component_id; -1 when none was.
qint64 last_sequence(QSettings& settings, const QString& component_id);
void note_sequence(QSettings& settings, const QString& component_id, qint64 sequence);

} // namespace luma::updater
