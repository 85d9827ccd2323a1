/*
 * Builds log-safe text for web requests. names_a_secret decides, by a case-insensitive match,
 * whether a name looks like a credential. masked_url uses it to replace the URL password and the
 * values of matching query items with the mask, and masked_header does the same for a header's
 * value.
 */
#include "secret_mask.h"

#include <QUrlQuery>

namespace luma::nodes {

namespace {

constexpr QByteArrayView mask = "***";

} // namespace

bool names_a_secret(QByteArrayView name)
{
    // Lowercasing first makes every check case-insensitive. Only cookie has to match the whole
    // name; the other words match anywhere, so "X-Api-Key", "access_token" and "Authorization" all
    // count.
    const QByteArray lower = name.toByteArray().toLower();
    if (lower == "cookie")
        return true;
    for (const char* part : {"token", "key", "secret", "password", "auth", "signature"}) {
        if (lower.contains(part))
            return true;
    }
    return false;
}

QByteArray masked_url(const QUrl& url)
{
    QUrl shown = url;
    // Only the password is masked; the user name stays in the shown address.
    if (!shown.password().isEmpty())
        shown.setPassword(QString::fromLatin1(mask));
    if (shown.hasQuery()) {
        QUrlQuery query(shown);
        QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
        for (auto& [name, value] : items) {
            // Only the item's name decides, so "?id=5&api_key=abc" logs as "?id=5&api_key=***".
            if (names_a_secret(name.toUtf8()))
                value = QString::fromLatin1(mask);
        }
        query.setQueryItems(items);
        shown.setQuery(query);
    }
    return shown.toEncoded();
}

QByteArray masked_header(const QByteArray& name, const QByteArray& value)
{
    return name + ": " + (names_a_secret(name) ? mask.toByteArray() : value);
}

} // namespace luma::nodes
