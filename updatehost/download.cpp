#include "download.h"

#include "updater/url_policy.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace luma::updatehost {

bool download(QNetworkAccessManager& network, const Step& step, const QString& path, QString& error)
{
    if (!updater::is_allowed_url(step.url)) {
        error = QStringLiteral("refusing %1: only https is allowed").arg(step.url.toString());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file.errorString();
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 received = 0;
    QNetworkReply* reply = network.get(QNetworkRequest(step.url));
    QEventLoop loop;
    const auto take = [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > step.size) {
            reply->abort();
            return;
        }
        hash.addData(chunk);
        file.write(chunk);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] {
        if (received <= step.size)
            take();
        loop.quit();
    });
    loop.exec();
    reply->deleteLater();
    file.close();
    if (received > step.size)
        error = QStringLiteral("%1 is larger than %2 bytes").arg(step.url.toString()).arg(step.size);
    else if (reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
    else if (received != step.size)
        error = QStringLiteral("%1 has %2 bytes, not %3").arg(step.url.toString()).arg(received).arg(step.size);
    else if (hash.result().toHex() != step.sha256)
        error = QStringLiteral("%1 does not match its sha256").arg(step.url.toString());
    if (error.isEmpty())
        return true;
    file.remove();
    return false;
}

} // namespace luma::updatehost
