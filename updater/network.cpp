#include "network.h"

#include "url_policy.h"

#include "base/user_agent.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

namespace luma::updater {

QNetworkAccessManager& network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

QNetworkReply* get(const QUrl& url)
{
    return policed_get(network(), base::prepare_request(url), default_stall_ms);
}

} // namespace luma::updater
