// The hand-off to the update host: the updater manifest naming what to install, a copy of
// the host program to run it, the record that lets the next start clean both up, and the
// detached start. Main thread.
//
// Why a private folder: the hand-off files are written and then run from a folder of their
// own (0700, created exclusively) under the user's cache folder, never straight into the
// shared temporary folder, where another local user could plant a link under a guessable
// name or where the system may forbid running programs.
#pragma once

#include "graph.h"

#include <QJsonObject>

namespace luma::updater {

struct HandoffPaths {
    QString install_dir;    // holds the update host program
    QString data_dir;       // receives "update.json"
    QString handoff_parent; // the private hand-off folder is made inside it
    QString return_to;      // the executable the host starts again when done
};

// The running program's folders, with the hand-off folder under the user's cache folder.
HandoffPaths default_handoff_paths();

// The JSON the update host reads: "returnTo", "returnToName" and one component per node that
// will update and was not skipped (with its "id", the "version" it installs, and the file
// names of its signed "manifest" and "signature" with the "publicKey" that signed it).
QJsonObject make_updater_manifest(const Graph& graph, const QString& return_to);

// Writes the updater manifest and the signed manifests its steps come from, copies the host
// program beside them, leaves the clean-up record and starts the copy detached, telling it the
// program_keys the updater trusted. 0 on success; 1 after a failure, which is logged.
int install_updates(const Graph& graph, const HandoffPaths& paths, const QList<PublicKey>& program_keys = {});

// Removes what the last hand-off left, as "update.json" in data_dir lists it, and returns
// what the update host reported as one status-bar line (logged too): what was installed, or
// why nothing was. Empty when there was no hand-off.
QString clean_up_handoff(const QString& data_dir);

} // namespace luma::updater
