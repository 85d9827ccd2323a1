#include "address.h"

#include <QHostAddress>

#include <algorithm>

namespace obs {

namespace {

bool all_digits(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "host" or "host:port" with an optional bracketed IPv6 host; false when it is neither. A
// null port: none given.
bool split_authority(QByteArrayView authority, QByteArray& host, QByteArrayView& port)
{
    if (authority.startsWith('[')) {
        const qsizetype close = authority.indexOf(']');
        if (close < 0)
            return false;
        host = authority.sliced(1, close - 1).toByteArray();
        const QByteArrayView rest = authority.sliced(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':'))
            return false;
        port = rest.isEmpty() ? QByteArrayView() : rest.sliced(1);
        return QHostAddress(QString::fromLatin1(host)).protocol() == QAbstractSocket::IPv6Protocol;
    }
    const qsizetype colon = authority.indexOf(':');
    host = authority.first(colon < 0 ? authority.size() : colon).toByteArray();
    port = colon < 0 ? QByteArrayView() : authority.sliced(colon + 1);
    // A second colon: an IPv6 address without brackets. Only digits: a port typed alone,
    // which Qt would take for an IPv4 address in number form.
    return !port.contains(':') && !all_digits(host);
}

int parse_port(QByteArrayView text)
{
    if (text.isNull())
        return default_port;
    if (text.isEmpty() || text.size() > 5 || !all_digits(text))
        return -1;
    const int port = text.toInt();
    return port >= 1 && port <= 0xFFFF ? port : -1;
}

} // namespace

QUrl websocket_url(const QByteArray& address)
{
    QByteArrayView rest = QByteArrayView(address).trimmed();
    QString scheme = QStringLiteral("ws");
    const qsizetype separator = rest.indexOf("://");
    if (separator >= 0) {
        scheme = QString::fromLatin1(rest.first(separator).toByteArray().toLower());
        if (scheme != u"ws" && scheme != u"wss")
            return {};
        rest = rest.sliced(separator + 3);
    }
    if (rest.endsWith('/'))
        rest.chop(1);
    QByteArray host;
    QByteArrayView port_text;
    if (rest.isEmpty() || !split_authority(rest, host, port_text) || host.isEmpty())
        return {};
    const int port = parse_port(port_text);
    if (port < 0)
        return {};
    QUrl url;
    url.setScheme(scheme);
    // Strict: a space, "@", "/" or "?" in the host makes it invalid rather than encoded.
    url.setHost(QString::fromUtf8(host), QUrl::StrictMode);
    url.setPort(port);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

} // namespace obs
