#include "network.h"

#include "url_policy.h"

#include "app/user_agent.h"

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
    return policed_get(network(), app::prepare_request(url), default_stall_ms);
}

} // namespace luma::updater
