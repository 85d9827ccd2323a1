// Whether a fetched manifest can be trusted: signed by the right key (the program's compiled-in
// keys for its own manifest, the maker's pinned key for a plugin's), not expired, and not older
// than the last one accepted for the component. Main thread (it reads and writes the settings).
#pragma once

#include "component_record.h"

#include <optional>

class QSettings;

namespace luma::updater {

// How far the clocks of this machine and of the update server may differ.
constexpr int clock_skew_seconds = 5 * 60;

// Checks body (the manifest's exact bytes) and signature (base64, as served) for record before
// anything else reads them, then reads the manifest. On success fills record's manifest and
// signature fields, remembers the manifest's sequence and, for an installed plugin seen for
// the first time, pins the key it named (a new plugin's is pinned when it is installed). On failure logs why ("<id> updater: ...") and says it in
// reason, in words for the user.
bool accept_manifest(ComponentRecord& record, const QByteArray& body, const QByteArray& signature,
                     const QList<PublicKey>& program_keys, QSettings& settings, QString& reason);

// The key a plugin manifest names for its maker ("publicKey"); empty when it names none.
PublicKey named_key(const QByteArray& body);

} // namespace luma::updater
