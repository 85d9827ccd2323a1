/*
 * Applies the address policy. is_allowed_url decides, and policed_get applies that decision to
 * every redirect hop. A refusal is stored on the reply as a property, so failure_of reports it
 * instead of Qt's generic abort text.
 */
#include "url_policy.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace luma::updater {

namespace {

// Set on a reply this module aborted, with the reason.
constexpr const char* refusal_property = "luma_refusal";

void refuse(QNetworkReply* reply, const QString& reason)
{
    reply->setProperty(refusal_property, reason);
    // The reason is set before abort, so it is already on the reply when the reply's finished
    // handlers call failure_of.
    reply->abort();
}

} // namespace

bool is_allowed_url(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    // Plain http passes only for localhost by name or a loopback address literal. Any other host
    // name parses as a null address, which is not loopback.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QString url_refusal()
{
    return QStringLiteral("only https addresses are allowed");
}

QNetworkReply* policed_get(QNetworkAccessManager& network, QNetworkRequest request, int stall_ms)
{
    // With a user-verified policy Qt follows a redirect only after redirectAllowed is emitted, so
    // the lambda below judges each hop in turn.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(stall_ms);
    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& next) {
        if (is_allowed_url(next))
            emit reply->redirectAllowed();
        else
            refuse(reply, QStringLiteral("redirect to %1: %2").arg(next.toString(), url_refusal()));
    });
    return reply;
}

QString failure_of(const QNetworkReply& reply)
{
    const QString refusal = reply.property(refusal_property).toString();
    if (!refusal.isEmpty())
        return refusal;
    // A refusal also ends as a cancelled operation, which is why the refusal property is checked
    // first. For example, a stall limit of 30000 ms reads as "30 s".
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("%1: timed out: no data arrived for %2 s")
            .arg(reply.url().toString())
            .arg(reply.request().transferTimeout() / 1000);
    return reply.errorString();
}

} // namespace luma::updater
