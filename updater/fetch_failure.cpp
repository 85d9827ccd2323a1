/*
 * Maps a network error and the URL to a translated message keyed by the error's kind, filling in
 * the host, host:port or the whole URL. Errors without a key of their own fall back to a message
 * carrying Qt's wording.
 */
#include "fetch_failure.h"

#include "widgets/texts.h"

#include <QUrl>

namespace luma::updater {

namespace {

// host:port as typed, the port left out when the scheme's default is used.
QString host_and_port(const QUrl& url)
{
    return url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
}

} // namespace

QString refused_address_text()
{
    return widgets::tr_text("UpdateFailure.HttpsOnly");
}

QString fetch_failure_text(QNetworkReply::NetworkError error, const QUrl& url, const QString& error_string)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return widgets::tr_args("UpdateFailure.ConnectionRefused.%1", {host_and_port(url)});
    case QNetworkReply::HostNotFoundError:
        return widgets::tr_args("UpdateFailure.HostNotFound.%1", {url.host()});
    case QNetworkReply::TimeoutError:
    // A cancelled request gets the time-out text as well.
    case QNetworkReply::OperationCanceledError:
        return widgets::tr_args("UpdateFailure.TimedOut.%1", {host_and_port(url)});
    case QNetworkReply::SslHandshakeFailedError:
        return widgets::tr_args("UpdateFailure.Tls.%1", {host_and_port(url)});
    default:
        break;
    }
    return widgets::tr_args("UpdateFailure.Other.%1.%2", {url.toDisplayString(), error_string});
}

QString invalid_manifest_text(const QString& refusal)
{
    return widgets::tr_args("UpdateFailure.InvalidManifest.%1", {refusal});
}

} // namespace luma::updater
