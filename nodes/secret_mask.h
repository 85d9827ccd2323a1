// What a web request node writes to the log in place of credentials: an address keeps its
// scheme, host, path and the names of its query items, but not a password or the values of
// items named like a credential; a header named like one keeps only its name. Any thread.
#pragma once

#include <QByteArray>
#include <QUrl>

namespace luma::nodes {

// Whether a query item or header of this name carries a credential (Authorization, Cookie,
// or a name containing token, key, secret, password, auth or signature; any case).
bool names_a_secret(QByteArrayView name);

// url for the log, with credentials replaced by "***".
QByteArray masked_url(const QUrl& url);

// "name: value" for the log, the value replaced by "***" when the name is a credential's.
QByteArray masked_header(const QByteArray& name, const QByteArray& value);

} // namespace luma::nodes
