/*
 * Builds Twitch's authorize and renewal URLs from the service values, read again on each call, so
 * a change takes effect at the next link or renewal. The authorize page sends the browser to the
 * token exchange server, not to the local callback server; the state text is what leads the answer
 * back.
 */
#include "auth_provider.h"

#include <QUrlQuery>

namespace luma::plugins {

TwitchAuthProvider::TwitchAuthProvider(ServiceSource service, QByteArray user_agent, Ask ask,
                                       Open open)
    : service_(std::move(service)), user_agent_(std::move(user_agent)), ask_(std::move(ask)),
      open_(std::move(open))
{
}

QUrl TwitchAuthProvider::authorize_url(const QString& state) const
{
    // One reading of the service values, so every part of this URL comes from the same settings.
    const twitch::TwitchService service = service_();
    QUrl url(service.identity + QStringLiteral("/oauth2/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), QString::fromUtf8(service.client_id));
    query.addQueryItem(QStringLiteral("redirect_uri"),
                       service.token_server + QStringLiteral("/v1/authorize/twitch"));
    query.addQueryItem(QStringLiteral("scope"), QString::fromLatin1(twitch::scope_list));
    query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    return url;
}

QUrl TwitchAuthProvider::refresh_url(const QByteArray& refresh_token) const
{
    // The refresh token goes into the query, so this URL has to be kept out of the logs.
    QUrl url(service_().token_server + QStringLiteral("/v1/refresh/twitch"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("refresh_token"), QString::fromUtf8(refresh_token));
    url.setQuery(query);
    return url;
}

} // namespace luma::plugins
