/*
 * Fetches each change-log URL at most once and keeps, per URL, a status and, once loaded, its
 * text. Every ending goes through settle, which records the final status and emits text_loaded.
 * The view model calls fetch and then reads status and text; a URL never fetched reads as loading.
 */
#include "update_changelogs.h"

#include "network.h"
#include "url_policy.h"

#include <QNetworkReply>
#include <QTimer>

namespace luma::updater {

void UpdateChangelogs::fetch(const QString& component_id, const QUrl& url)
{
    // Any earlier entry stops a second request, whatever its status, so a failed URL is not tried
    // again while this object lives.
    if (statuses_.contains(url))
        return;
    statuses_.insert(url, Status::loading);
    const QByteArray id = component_id.toUtf8();
    if (!is_allowed_url(url)) {
        qWarning("%s updater: failed to fetch changelog: %s: %s", id.constData(), qUtf8Printable(url.toString()),
                 qUtf8Printable(url_refusal()));
        // Reported from the event loop, as a failed request would be.
        QTimer::singleShot(0, this, [this, url] { settle(url, Status::failed); });
        return;
    }
    qInfo("%s updater: fetching changelog from %s", id.constData(), qUtf8Printable(url.toString()));
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, id] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) {
            texts_.insert(url, QString::fromUtf8(reply->readAll()));
            settle(url, Status::loaded);
        } else {
            qWarning("%s updater: failed to fetch changelog: %s", id.constData(),
                     qUtf8Printable(failure_of(*reply)));
            settle(url, Status::failed);
        }
    });
}

void UpdateChangelogs::settle(const QUrl& url, Status status)
{
    statuses_.insert(url, status);
    // The signal carries the URL as a UTF-8 C string held by this local buffer, so a receiver must
    // copy it during the emission; the view model rebuilds a QUrl from it at once.
    const QByteArray text = url.toString().toUtf8();
    emit text_loaded(text.constData());
}

UpdateChangelogs::Status UpdateChangelogs::status(const QUrl& url) const
{
    return statuses_.value(url, Status::loading);
}

} // namespace luma::updater
