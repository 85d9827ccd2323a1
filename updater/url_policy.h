// Which addresses the updater fetches manifests and payloads from: https anywhere, plain http
// only on this machine (the tests' servers). Manifests decide what is downloaded and run, so
// they must not come over a connection anyone on the way can rewrite. Any thread.
#pragma once

#include <QUrl>

namespace luma::updater {

bool is_allowed_url(const QUrl& url);

} // namespace luma::updater
