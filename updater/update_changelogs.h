// UpdateChangelogs: the change-log texts of the update window, fetched once per URL when a
// component is first shown. Main thread.
// Signals: text_loaded(url) when the text of url arrived or its request failed (an address
// the policy refuses, url_policy.h, fails without a request).
#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>

namespace luma::updater {

class UpdateChangelogs : public QObject {
    Q_OBJECT
public:
    enum class Status { loading, loaded, failed };

    using QObject::QObject;

    // Starts fetching url for component_id unless it was requested before.
    void fetch(const QString& component_id, const QUrl& url);
    Status status(const QUrl& url) const;
    QString text(const QUrl& url) const { return texts_.value(url); }

signals:
    void text_loaded(const char* url);

private:
    void settle(const QUrl& url, Status status);

    QHash<QUrl, QString> texts_;
    QHash<QUrl, Status> statuses_;
};

} // namespace luma::updater
