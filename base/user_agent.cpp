/*
 * Builds the User-Agent text once, on the first call, from the version and the system's product
 * name, logs it and keeps it. prepare_request sets that text on every request it makes.
 */
#include "user_agent.h"

#include <QSysInfo>

namespace luma::base {

const QByteArray& user_agent()
{
    static const QByteArray text = [] {
        const QByteArray built =
            "Lumawell/" LUMA_VERSION " (" + QSysInfo::prettyProductName().toUtf8() + ')';
        qDebug("Using user agent '%s'", built.constData());
        return built;
    }();
    return text;
}

QNetworkRequest prepare_request(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", user_agent());
    return request;
}

} // namespace luma::base
