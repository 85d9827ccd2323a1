// The versions the user chose to skip, kept in the settings under "Updates/IgnoredVersions"
// as records of "PluginId" and "Version". Main thread.
#pragma once

#include "graph.h"

class QSettings;

namespace luma::updater {

IgnoredVersions read_ignored_versions(QSettings& settings);
// Adds the chosen version of every node that will update but was skipped (unless a newer one
// is stored already) and writes the whole list back.
void record_skipped_versions(QSettings& settings, const Graph& graph);

} // namespace luma::updater
