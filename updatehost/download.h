// Fetching one payload into a file, accepted only when the file on disk has the size and
// SHA-256 the manifest named. Main thread; waits in a local event loop, within limits.
#pragma once

#include "limits.h"

#include "updater/plan.h"

class QNetworkAccessManager;

namespace luma::updatehost {

// Fetches step's URL into path. On failure says why in error and removes what was written.
bool download(QNetworkAccessManager& network, const updater::Step& step, const QString& path, const Limits& limits,
              QString& error);

} // namespace luma::updatehost
