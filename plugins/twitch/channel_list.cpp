/*
 * Builds a GET whose only query item is the broadcaster id and sends it through Auth. It returns a
 * guarded pointer that callers keep as their pending request. The reply is handled only while
 * context lives, and read runs only when the call succeeded.
 */
#include "channel_list.h"

#include "auth.h"
#include "twitch_user.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace twitch {

QPointer<luma::plugins::AuthResponse> read_channel_list(QObject* context, luma::plugins::Auth& auth,
                                                        User& user, const QString& url,
                                                        const char* what,
                                                        std::function<void(const QJsonArray&)> read)
{
    QUrl request(url);
    // setQuery replaces any query the url already had.
    request.setQuery(QUrlQuery{{QStringLiteral("broadcaster_id"), QString::fromUtf8(user.id())}});
    luma::plugins::AuthResponse* response = auth.send("GET", request);
    QObject::connect(response, &luma::plugins::AuthResponse::finished, context,
                     [&user, what, id = user.id(), read = std::move(read)](QNetworkReply& reply) {
                         const QByteArray body = reply.readAll();
                         if (reply.error() != QNetworkReply::NoError) {
                             qWarning("Twitch: failed to read %s - %s", what,
                                      (body.isEmpty() ? reply.errorString().toUtf8() : body).constData());
                             return;
                         }
                         // id was copied at send time. If the account changed while the call was
                         // out, the data belong to another channel and are dropped.
                         if (id == user.id())
                             read(QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray());
                     });
    return response;
}

} // namespace twitch
