#include "update_loader.h"

#include "fetch_failure.h"
#include "network.h"
#include "url_policy.h"

#include <QNetworkReply>

namespace luma::updater {

UpdateLoader::UpdateLoader(std::vector<ComponentRecord> records, QObject* parent)
    : QObject(parent), records_(std::move(records)), loaded_(records_.size(), false)
{
}

void UpdateLoader::start()
{
    for (size_t i = 0; i < records_.size(); ++i) {
        const ComponentRecord& record = records_[i];
        if (record.manifest_url.isEmpty())
            continue;
        const QByteArray id = record.id.toUtf8();
        const QByteArray url = record.manifest_url.toUtf8();
        if (!is_allowed_url(QUrl(record.manifest_url))) {
            qWarning("%s updater: refusing to fetch manifest from %s: only https is allowed",
                     id.constData(), url.constData());
            fail(i, refused_address_text());
            continue;
        }
        qInfo("%s updater: fetching manifest from %s", id.constData(), url.constData());
        QNetworkReply* reply = get(QUrl(record.manifest_url));
        ++outstanding_;
        connect(reply, &QNetworkReply::finished, this, [this, reply, i, id] {
            reply->deleteLater();
            if (reply->error() == QNetworkReply::NoError) {
                received(i, reply->readAll());
            } else {
                qWarning("%s updater: failed to fetch manifest: %s", id.constData(),
                         qUtf8Printable(reply->errorString()));
                fail(i, fetch_failure_text(reply->error(), reply->url(), reply->errorString()));
            }
            request_done();
        });
    }
    if (outstanding_ == 0)
        emit finished();
}

void UpdateLoader::received(size_t index, const QByteArray& body)
{
    ComponentRecord& record = records_[index];
    QString refusal;
    if (std::optional<Manifest> manifest = read_manifest(body, record.id, &refusal)) {
        record.manifest = std::move(*manifest);
        loaded_[index] = true;
    } else {
        fail(index, invalid_manifest_text(refusal));
    }
}

void UpdateLoader::fail(size_t index, const QString& reason)
{
    failures_ << records_[index].name + QStringLiteral(": ") + reason;
}

void UpdateLoader::request_done()
{
    if (--outstanding_ == 0)
        emit finished();
}

std::vector<ComponentRecord> UpdateLoader::take_loaded()
{
    std::vector<ComponentRecord> loaded;
    for (size_t i = 0; i < records_.size(); ++i) {
        if (loaded_[i])
            loaded.push_back(std::move(records_[i]));
    }
    return loaded;
}

} // namespace luma::updater
