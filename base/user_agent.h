// The User-Agent every HTTP request of the executable carries:
// "Lumawell/0.9.4 (<operating system>)". Main thread.
#pragma once

#include <QNetworkRequest>

namespace luma::base {

const QByteArray& user_agent();
// A request for url with the User-Agent header set.
QNetworkRequest prepare_request(const QUrl& url);

} // namespace luma::base
