// Which addresses the updater and the update host fetch from: https anywhere, plain http only
// on this machine (the tests' servers), for the first request and for every redirect hop.
// Manifests decide what is downloaded and run, so they must not come over a connection anyone
// on the way can rewrite. Main thread for policed_get, any thread otherwise.
#pragma once

#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace luma::updater {

bool is_allowed_url(const QUrl& url);
// Why an address is refused, for messages: "only https addresses are allowed".
QString url_refusal();

// GETs request's URL (which the caller checked), following only redirects the policy allows,
// and giving up after stall_ms without a byte arriving.
QNetworkReply* policed_get(QNetworkAccessManager& network, QNetworkRequest request, int stall_ms);

// Why reply failed, in words for the user: a refused address or redirect, a time-out (Qt
// reports it as a cancelled operation), or the network's own error text.
QString failure_of(const QNetworkReply& reply);

// How long a transfer may go without progress before it is given up.
constexpr int default_stall_ms = 30000;

} // namespace luma::updater
