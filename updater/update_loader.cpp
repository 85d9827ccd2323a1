/*
 * For each record that names a manifest, sends two GETs, one for the manifest and one for its
 * signature, and collects both bodies in the Fetched slot at the record's index. arrived counts
 * that slot down and, once both replies have ended, hands the bodies to accept_manifest.
 * outstanding_ counts components, not requests, and finished is emitted when it reaches zero.
 * Refused or failed components add a line to failures_ and stay unloaded; take_loaded then moves
 * the loaded records out in their original order.
 */
#include "update_loader.h"

#include "manifest_trust.h"
#include "network.h"
#include "url_policy.h"

#include <QNetworkReply>

namespace luma::updater {

UpdateLoader::UpdateLoader(std::vector<ComponentRecord> records, QList<PublicKey> program_keys, QSettings& settings,
                           QObject* parent)
    : QObject(parent), records_(std::move(records)), loaded_(records_.size(), false),
      fetched_(records_.size()), program_keys_(std::move(program_keys)), settings_(settings)
{
}

void UpdateLoader::start()
{
    // The index i names the same component in records_, loaded_ and fetched_, which the
    // constructor sizes alike.
    for (size_t i = 0; i < records_.size(); ++i) {
        const ComponentRecord& record = records_[i];
        // A record without a manifest URL is neither counted nor failed, so it simply drops out of
        // take_loaded.
        if (record.manifest_url.isEmpty())
            continue;
        const QByteArray id = record.id.toUtf8();
        const QByteArray url = record.manifest_url.toUtf8();
        if (!is_allowed_url(QUrl(record.manifest_url))) {
            qWarning("%s updater: refusing to fetch manifest from %s: only https is allowed",
                     id.constData(), url.constData());
            fail(i, QStringLiteral("%1: %2").arg(record.manifest_url, url_refusal()));
            continue;
        }
        qInfo("%s updater: fetching manifest from %s", id.constData(), url.constData());
        // Counted before the requests are sent, so finished cannot fire until both of this
        // component's replies have ended.
        ++outstanding_;
        // The two replies may end in either order; arrived judges the component only when this
        // count drops to zero.
        fetched_[i].waiting = 2;
        QNetworkReply* manifest = get(QUrl(record.manifest_url));
        connect(manifest, &QNetworkReply::finished, this, [this, manifest, i, id] {
            manifest->deleteLater();
            if (manifest->error() == QNetworkReply::NoError) {
                fetched_[i].body = manifest->readAll();
            } else {
                const QString failure = failure_of(*manifest);
                qWarning("%s updater: failed to fetch manifest: %s", id.constData(), qUtf8Printable(failure));
                fail(i, QStringLiteral("Could not get the manifest: %1").arg(failure));
                // Marks the slot so that arrived skips verification; the failure line has already
                // been added.
                fetched_[i].failed = true;
            }
            arrived(i);
        });
        // A missing signature is judged with the manifest: it is not signed.
        QNetworkReply* signature = get(signature_url(QUrl(record.manifest_url)));
        connect(signature, &QNetworkReply::finished, this, [this, signature, i] {
            signature->deleteLater();
            if (signature->error() == QNetworkReply::NoError)
                fetched_[i].signature = signature->readAll();
            arrived(i);
        });
    }
    // When nothing was sent, because every record lacked a URL or was refused, finished is emitted
    // inside start, so a receiver must be connected before start is called.
    if (outstanding_ == 0)
        emit finished();
}

void UpdateLoader::arrived(size_t index)
{
    Fetched& fetched = fetched_[index];
    if (--fetched.waiting > 0)
        return;
    QString reason;
    if (!fetched.failed) {
        // On rejection accept_manifest fills reason. It gets the program's keys and the settings,
        // which hold the pinned plugin keys and the last sequences.
        if (accept_manifest(records_[index], fetched.body, fetched.signature, program_keys_, settings_, reason))
            loaded_[index] = true;
        else
            fail(index, reason);
    }
    // Frees both bodies once the component is judged; the slot is not read again.
    fetched = {};
    if (--outstanding_ == 0)
        emit finished();
}

void UpdateLoader::fail(size_t index, const QString& reason)
{
    const ComponentRecord& record = records_[index];
    // The name is preferred and the id used when it is empty. For example, an empty name with id
    // a.b gives "a.b: Could not get the manifest: ...".
    failures_ << QStringLiteral("%1: %2").arg(record.name.isEmpty() ? record.id : record.name, reason);
}

std::vector<ComponentRecord> UpdateLoader::take_loaded()
{
    std::vector<ComponentRecord> loaded;
    for (size_t i = 0; i < records_.size(); ++i) {
        // Moves the loaded records out, so records_ keeps moved-from entries afterwards.
        if (loaded_[i])
            loaded.push_back(std::move(records_[i]));
    }
    return loaded;
}

} // namespace luma::updater
