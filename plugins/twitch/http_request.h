// The head of one HTTP/1.x request as the account-link callback server reads it: request line
// and headers, nothing else. Pure; any thread. Bytes from the network are untrusted: a head
// that is not well formed yields no request and a log line saying why.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace luma::plugins {

struct HttpRequest {
    QByteArray method;
    QUrl url; // resolved against http://127.0.0.1
    QList<QPair<QByteArray, QByteArray>> headers;
};

// head: everything before the blank line that ends the headers, lines ending in CR LF (a bare
// LF is accepted too). Logs "http server: …" and returns nothing when the head is malformed.
std::optional<HttpRequest> parse_request_head(QByteArrayView head);

} // namespace luma::plugins
