#include "update_changelogs.h"

#include "network.h"

#include <QNetworkReply>

namespace luma::updater {

void UpdateChangelogs::fetch(const QString& component_id, const QUrl& url)
{
    if (statuses_.contains(url))
        return;
    statuses_.insert(url, Status::loading);
    const QByteArray id = component_id.toUtf8();
    qInfo("%s updater: fetching changelog from %s", id.constData(), qUtf8Printable(url.toString()));
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, id] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) {
            texts_.insert(url, QString::fromUtf8(reply->readAll()));
            statuses_.insert(url, Status::loaded);
        } else {
            qWarning("%s updater: failed to fetch changelog: %s", id.constData(),
                     qUtf8Printable(reply->errorString()));
            statuses_.insert(url, Status::failed);
        }
        const QByteArray text = url.toString().toUtf8();
        emit text_loaded(text.constData());
    });
}

UpdateChangelogs::Status UpdateChangelogs::status(const QUrl& url) const
{
    return statuses_.value(url, Status::loading);
}

} // namespace luma::updater
