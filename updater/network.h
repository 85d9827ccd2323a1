// The process-wide network access manager the updater sends its requests through, created on
// first use and owned by the application object. Main thread.
#pragma once

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace luma::updater {

QNetworkAccessManager& network();
// A GET of url carrying the program's User-Agent, under the address policy (url_policy.h).
QNetworkReply* get(const QUrl& url);

} // namespace luma::updater
