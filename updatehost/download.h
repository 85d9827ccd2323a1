// Fetching one payload into a file, accepted only when its size and SHA-256 are the ones the
// manifest named. Main thread; waits in a local event loop.
#pragma once

#include "plan.h"

class QNetworkAccessManager;

namespace luma::updatehost {

// Fetches step's URL into path. On failure says why in error and removes what was written.
bool download(QNetworkAccessManager& network, const Step& step, const QString& path, QString& error);

} // namespace luma::updatehost
