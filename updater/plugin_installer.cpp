#include "plugin_installer.h"

#include "fetch_failure.h"
#include "network.h"
#include "url_policy.h"

#include "pluginhost/app_paths.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPixmap>

namespace luma::updater {

void PluginInstaller::start(const QByteArray& url_text)
{
    const QUrl url(QString::fromUtf8(url_text));
    if (!is_allowed_url(url)) {
        qWarning("plugin installer: refusing to fetch manifest from %s: only https is allowed",
                 url_text.constData());
        emit failed(refused_address_text());
        return;
    }
    qInfo("plugin installer: fetching manifest from %s", url_text.constData());
    record_.manifest_url = url.toString();
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url_text] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qWarning("plugin installer: could not get manifest from %s: %s", url_text.constData(),
                     qUtf8Printable(reply->errorString()));
            emit failed(fetch_failure_text(reply->error(), reply->url(), reply->errorString()));
            return;
        }
        received(reply->readAll());
    });
}

void PluginInstaller::received(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(body, &error).object();
    QString refusal;
    if (error.error != QJsonParseError::NoError) {
        qWarning("plugin installer: failed to parse manifest: %s", qUtf8Printable(error.errorString()));
        emit failed(invalid_manifest_text(error.errorString()));
        return;
    }
    if (!root.contains(QLatin1String("formatVersion")))
        refusal = QStringLiteral("formatVersion is missing");
    else if (root.value(QLatin1String("formatVersion")).toInt() != 1)
        refusal = QStringLiteral("formatVersion %1 is not supported")
                      .arg(root.value(QLatin1String("formatVersion")).toInt());
    else if (!root.contains(QLatin1String("id")))
        refusal = QStringLiteral("id is missing");
    else if (!root.contains(QLatin1String("displayName")))
        refusal = QStringLiteral("displayName is missing");
    if (!refusal.isEmpty()) {
        qWarning("plugin installer: failed to validate manifest: %s", qUtf8Printable(refusal));
        emit failed(invalid_manifest_text(refusal));
        return;
    }
    record_.id = root.value(QLatin1String("id")).toString();
    record_.name = root.value(QLatin1String("displayName")).toString();
    record_.base_path = folder_for(record_.id);
    if (root.contains(QLatin1String("iconUrl")))
        fetch_icon(QUrl(record_.manifest_url).resolved(QUrl(root.value(QLatin1String("iconUrl")).toString())));
    else
        emit ready();
}

void PluginInstaller::fetch_icon(const QUrl& url)
{
    const QByteArray id = record_.id.toUtf8();
    const QByteArray text = url.toString().toUtf8();
    qInfo("%s installer: fetching icon from %s", id.constData(), text.constData());
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, text] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError)
            record_.icon = QIcon(QPixmap::fromImage(QImage::fromData(reply->readAll())));
        else
            qWarning("%s installer: could not get icon from %s: %s", id.constData(), text.constData(),
                     qUtf8Printable(reply->errorString()));
        emit ready();
    });
}

QString PluginInstaller::folder_for(const QString& id)
{
    const QString shared = pluginhost::install_dir() + QStringLiteral("/plugins");
    const QFileInfo writable(QFileInfo::exists(shared) ? shared : pluginhost::install_dir());
    const QString root = writable.isWritable() ? shared : pluginhost::user_plugins_dir();
    return root + '/' + id;
}

} // namespace luma::updater
