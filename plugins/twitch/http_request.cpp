#include "http_request.h"

#include <QDebug>

namespace luma::plugins {

namespace {

bool is_known_method(QByteArrayView method)
{
    // The comparison is exact and case-sensitive, so "get" is rejected.
    for (const char* known : {"HEAD", "GET", "PUT", "POST", "DELETE"})
        if (method == known)
            return true;
    return false;
}

// A target as logged: its query can carry tokens, so only the path is shown.
QByteArray loggable(QByteArrayView target)
{
    const qsizetype query = target.indexOf('?');
    // For example, "/cb?code=x" is logged as "/cb?…".
    return query < 0 ? target.toByteArray() : target.first(query).toByteArray() + "?…";
}

QByteArrayView without_cr(QByteArrayView line)
{
    // Only one trailing CR is removed, so CR LF lines and bare LF lines parse alike.
    return line.endsWith('\r') ? line.chopped(1) : line;
}

std::optional<HttpRequest> parse_request_line(QByteArrayView line)
{
    const qsizetype first = line.indexOf(' ');
    const qsizetype last = line.lastIndexOf(' ');
    // first <= 0 covers a line with no space (-1) and a line that starts with a space. last ==
    // first means there is only one space, so there is no separate version. For "GET /a HTTP/1.1",
    // first=3 and last=6, so the target is the two bytes "/a".
    if (first <= 0 || last == first) {
        qWarning() << "http server: invalid method";
        return std::nullopt;
    }
    HttpRequest request;
    request.method = line.first(first).toByteArray();
    const QByteArrayView target = line.sliced(first + 1, last - first - 1);
    const QByteArrayView version = line.sliced(last + 1);
    if (!is_known_method(request.method)) {
        qWarning("http server: invalid operation %s", request.method.constData());
        return std::nullopt;
    }
    if (version != "HTTP/1.0" && version != "HTTP/1.1") {
        qWarning("http server: invalid version %s", version.toByteArray().constData());
        return std::nullopt;
    }
    // A target can only contain a space when the line has more than two spaces.
    if (target.isEmpty() || target.contains(' ')) {
        qWarning() << "http server: invalid url";
        return std::nullopt;
    }
    const QUrl relative(QString::fromLatin1(target), QUrl::StrictMode);
    if (!relative.isValid() || !relative.isRelative()) {
        qWarning("http server: invalid url %s", loggable(target).constData());
        return std::nullopt;
    }
    // "//host/…" would name another host: only a path is taken.
    if (!target.startsWith('/') || target.startsWith("//")) {
        qWarning("http server: invalid URL path %s", loggable(target).constData());
        return std::nullopt;
    }
    request.url = QUrl(QStringLiteral("http://127.0.0.1")).resolved(relative);
    return request;
}

} // namespace

std::optional<HttpRequest> parse_request_head(QByteArrayView head)
{
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    std::optional<HttpRequest> request = parse_request_line(without_cr(lines.first()));
    if (!request)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = without_cr(lines[i]);
        // A head that ends in LF leaves an empty last element, which is skipped here. An empty
        // line anywhere else fails the colon check below.
        if (line.isEmpty() && i == lines.size() - 1)
            break;
        const qsizetype colon = line.indexOf(':');
        // Rejects a line with no colon or with a colon first, a space inside the name, and a CR
        // still left in the line after its trailing one was removed.
        if (colon <= 0 || line.first(colon).contains(' ') || line.contains('\r')) {
            qWarning() << "http server: invalid header";
            return std::nullopt;
        }
        // The value loses its surrounding whitespace. Repeated names are kept in order as separate
        // pairs.
        request->headers.append({line.first(colon).toByteArray(),
                                 line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return request;
}

} // namespace luma::plugins
