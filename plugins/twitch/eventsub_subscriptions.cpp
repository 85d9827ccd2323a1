// The EventSub client's Helix calls: creating the wanted subscriptions on a session and
// deleting those no node wants any more.
#include "eventsub_client_p.h"

#include "auth.h"
#include "eventsub_types.h"
#include "twitch_user.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace twitch {

namespace {

// With no status attribute, as when no response came, toInt gives 0.
int status_of(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// Helix's own words for a refusal, else the network's.
QByteArray refusal(QNetworkReply& reply, const QByteArray& body)
{
    // A body that is not JSON, or has no message, falls back to the reply's error string.
    const QString message = QJsonDocument::fromJson(body).object().value(QLatin1String("message")).toString();
    return (message.isEmpty() ? reply.errorString() : message).toUtf8();
}

} // namespace

// Every type some node still wants is created again; types with no users keep their entry but are
// skipped.
void EventSubClient::Impl::subscribe_all()
{
    for (auto& [type, subscription] : subscriptions)
        if (subscription.users > 0)
            create(type);
}

void EventSubClient::Impl::create(const QByteArray& type)
{
    const SubscriptionType* row = subscription_type(type);
    // The entry is made even for an unknown type, but no request is sent for it.
    Subscription& subscription = subscriptions[type];
    if (!row) {
        qWarning("Twitch EventSub: no subscription type %s", type.constData());
        return;
    }
    // The session is captured so a reply can be compared with the session current when it arrives.
    const QByteArray session = session_id;
    subscription.creating = auth.send("POST", QUrl(service().api + QStringLiteral("/helix/eventsub/subscriptions")),
                                      subscription_body(*row, user.id(), session));
    QObject::connect(subscription.creating, &luma::plugins::AuthResponse::finished, q,
                     [this, type, session](QNetworkReply& reply) {
        const QByteArray body = reply.readAll();
        Subscription& made = subscriptions[type];
        const int status = status_of(reply);
        // Anything but 202 is a refusal. Its reason becomes the trouble only while the session is
        // unchanged, since a refusal for an old session says nothing about the new one.
        if (status != 202) {
            qWarning("Twitch EventSub: failed to subscribe to %s - %i %s", type.constData(), status,
                     body.constData());
            if (session == session_id)
                set_trouble(made, refusal(reply, body));
            return;
        }
        // Made for a session already gone, it ended with it.
        if (session != session_id)
            return;
        // The id comes from the first data object; remove needs it later.
        made.id = first_data(body).value(QLatin1String("id")).toString().toUtf8();
        qInfo("Twitch EventSub: subscribed to %s", type.constData());
        // A type revoked or refused before works again (a new link, say).
        set_trouble(made, {});
        // If every node dropped the type while the request was in flight, it is deleted at once.
        if (made.users == 0)
            remove(made);
    });
}

// Without an id there is nothing on Twitch to delete. The id is cleared as soon as the DELETE is
// sent, without waiting for its reply, so a second call does nothing.
void EventSubClient::Impl::remove(Subscription& subscription)
{
    if (subscription.id.isEmpty())
        return;
    QUrl url(service().api + QStringLiteral("/helix/eventsub/subscriptions"));
    url.setQuery(QUrlQuery{{QStringLiteral("id"), QString::fromUtf8(subscription.id)}});
    auth.send("DELETE", url);
    subscription.id.clear();
}

void EventSubClient::Impl::set_trouble(Subscription& subscription, const QByteArray& trouble)
{
    // Setting the same trouble again does not emit, so pages refresh only on a change.
    if (subscription.trouble == trouble)
        return;
    subscription.trouble = trouble;
    emit q->troubles_changed();
}

} // namespace twitch
