#include "network.h"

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
    return network().get(app::prepare_request(url));
}

} // namespace luma::updater
