/*
 * Turns a manifest URL typed by the user into a record for a new plugin, with record_ filled step
 * by step. start checks the URL, fetches the detached signature and then the manifest, and passes
 * both to received. received checks the signature against the key the manifest names, then
 * validates the fields and chooses the install folder. fetch_icon adds an optional icon. Each path
 * ends in one ready or one failed.
 */
#include "plugin_installer.h"

#include "manifest_trust.h"
#include "network.h"
#include "plan.h"
#include "url_policy.h"

#include "pluginhost/app_paths.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPixmap>

namespace luma::updater {

namespace {

QString shared_plugins_dir()
{
    return pluginhost::install_dir() + QStringLiteral("/plugins");
}

bool shared_is_writable()
{
    const QString shared = shared_plugins_dir();
    // When the plugins folder does not exist yet, the install folder's own writability decides, so
    // a fresh installation without that folder still counts as writable.
    return QFileInfo(QFileInfo::exists(shared) ? shared : pluginhost::install_dir()).isWritable();
}

// Why the manifest cannot name a new plugin, or nothing.
QString refusal_of(const QJsonObject& root)
{
    // Checks run in order and the first failure is returned; an empty string means the manifest is
    // acceptable.
    if (!root.contains(QLatin1String("formatVersion")))
        return QStringLiteral("formatVersion is missing");
    // toInt gives 0 for a non-number, so a formatVersion of "1" written as a string is reported as
    // "formatVersion 0 is not supported".
    if (root.value(QLatin1String("formatVersion")).toInt() != 1)
        return QStringLiteral("formatVersion %1 is not supported").arg(root.value(QLatin1String("formatVersion")).toInt());
    if (!root.contains(QLatin1String("id")))
        return QStringLiteral("id is missing");
    if (!root.contains(QLatin1String("displayName")))
        return QStringLiteral("displayName is missing");
    const QString id = root.value(QLatin1String("id")).toString();
    if (!is_component_id(id))
        return QStringLiteral("id \"%1\" is not a reverse-domain name").arg(id);
    return {};
}

} // namespace

void PluginInstaller::start(const QByteArray& url_text)
{
    const QUrl url(QString::fromUtf8(url_text));
    if (!is_allowed_url(url)) {
        qWarning("plugin installer: refusing to fetch manifest from %s: only https is allowed",
                 url_text.constData());
        emit failed(QStringLiteral("%1: %2").arg(url.toString(), url_refusal()));
        return;
    }
    qInfo("plugin installer: fetching manifest from %s", url_text.constData());
    // Kept so that a relative iconUrl can later be resolved against the manifest's address.
    record_.manifest_url = url.toString();
    // The signature first: the manifest is read only once both are here.
    QNetworkReply* signature = get(signature_url(url));
    // url and url_text are captured by value because the reply finishes after start has returned.
    connect(signature, &QNetworkReply::finished, this, [this, signature, url, url_text] {
        signature->deleteLater();
        // A failed signature download becomes an empty signature, so a missing .sig file is not
        // reported as a network failure; it is refused later as "The manifest is not signed".
        const QByteArray signed_with = signature->error() == QNetworkReply::NoError ? signature->readAll() : QByteArray();
        QNetworkReply* reply = get(url);
        connect(reply, &QNetworkReply::finished, this, [this, reply, url_text, signed_with] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                const QString failure = failure_of(*reply);
                qWarning("plugin installer: could not get manifest from %s: %s", url_text.constData(),
                         qUtf8Printable(failure));
                emit failed(QStringLiteral("Could not get the manifest: %1").arg(failure));
                return;
            }
            received(reply->readAll(), signed_with);
        });
    });
}

void PluginInstaller::received(const QByteArray& body, const QByteArray& signature)
{
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(body, &error).object();
    if (error.error != QJsonParseError::NoError) {
        qWarning("plugin installer: failed to parse manifest: %s", qUtf8Printable(error.errorString()));
        emit failed(QStringLiteral("The manifest is not valid: %1").arg(error.errorString()));
        return;
    }
    // Signed by the key it names, before anything else in it counts; whether that key is the
    // one pinned for the plugin is the check's to say.
    QString unsigned_because;
    // The manifest is checked only against the key it names itself, so signing_key returns that
    // key or nothing. Its reason is prefixed to form a sentence such as "The manifest is not
    // signed by a trusted key".
    const PublicKey key = named_key(body);
    if (key.isEmpty())
        unsigned_because = QStringLiteral("The manifest names no key of its maker (publicKey)");
    else if (signing_key(body, signature, {key}, unsigned_because).isEmpty())
        unsigned_because = QStringLiteral("The manifest %1").arg(unsigned_because);
    if (!unsigned_because.isEmpty()) {
        qWarning("plugin installer: refusing manifest: %s", qUtf8Printable(unsigned_because));
        emit failed(unsigned_because);
        return;
    }
    // Field checks come only after the signature has been accepted, so nothing from an unsigned
    // body reaches record_.
    if (const QString refusal = refusal_of(root); !refusal.isEmpty()) {
        qWarning("plugin installer: failed to validate manifest: %s", qUtf8Printable(refusal));
        emit failed(QStringLiteral("The manifest is not valid: %1").arg(refusal));
        return;
    }
    record_.id = root.value(QLatin1String("id")).toString();
    record_.name = root.value(QLatin1String("displayName")).toString();
    // A plugin of the same id in a read-only installation would win over the user's copy at
    // every start: the user's could never load.
    if (!shared_is_writable() && QFileInfo::exists(shared_plugins_dir() + '/' + record_.id)) {
        qWarning("plugin installer: %s is part of this installation, which cannot be written",
                 qUtf8Printable(record_.id));
        emit failed(QStringLiteral("%1 comes with this installation and is updated with it, not on its own")
                        .arg(record_.id));
        return;
    }
    // folder_for repeats the writability test, so the folder matches the rule used just above.
    record_.base_path = folder_for(record_.id);
    if (root.contains(QLatin1String("iconUrl")))
        fetch_icon(QUrl(record_.manifest_url).resolved(QUrl(root.value(QLatin1String("iconUrl")).toString())));
    else
        emit ready();
}

void PluginInstaller::fetch_icon(const QUrl& url)
{
    // These are copied to UTF-8 once, both for the log lines and for capture by the reply handler.
    const QByteArray id = record_.id.toUtf8();
    const QByteArray text = url.toString().toUtf8();
    // An icon that cannot be fetched does not stop the install: ready is still emitted, only
    // without an icon.
    if (!is_allowed_url(url)) {
        qWarning("%s installer: could not get icon from %s: %s", id.constData(), text.constData(),
                 qUtf8Printable(url_refusal()));
        emit ready();
        return;
    }
    qInfo("%s installer: fetching icon from %s", id.constData(), text.constData());
    QNetworkReply* reply = get(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, text] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError)
            record_.icon = QIcon(QPixmap::fromImage(QImage::fromData(reply->readAll())));
        else
            qWarning("%s installer: could not get icon from %s: %s", id.constData(), text.constData(),
                     qUtf8Printable(failure_of(*reply)));
        emit ready();
    });
}

QString PluginInstaller::folder_for(const QString& id)
{
    // This is the same choice received relies on: the shared plugins folder when it can be
    // written, otherwise the per-user one.
    const QString root = shared_is_writable() ? shared_plugins_dir() : pluginhost::user_plugins_dir();
    return root + '/' + id;
}

} // namespace luma::updater
