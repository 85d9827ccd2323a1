#include "channel_rewards.h"

#include "auth.h"
#include "twitch_user.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace twitch {

ChannelRewards::ChannelRewards(luma::plugins::Auth& auth, User& user, std::function<QString()> api_base)
    : auth_(auth), user_(user), api_base_(std::move(api_base))
{
    connect(&user_, &User::user_id_changed, this, [this] {
        rewards_.clear();
        read_for_.clear();
        emit changed();
    });
}

void ChannelRewards::refresh()
{
    if (!user_.known() || pending_ || (read_for_ == user_.id() && !fresh_.hasExpired()))
        return;
    read_for_ = user_.id();
    fresh_.setRemainingTime(60000);
    QUrl url(api_base_() + QStringLiteral("/helix/channel_points/custom_rewards"));
    url.setQuery(QUrlQuery{{QStringLiteral("broadcaster_id"), QString::fromUtf8(read_for_)}});
    pending_ = auth_.send("GET", url);
    connect(pending_, &luma::plugins::AuthResponse::finished, this, [this, id = read_for_](QNetworkReply& reply) {
        const QByteArray body = reply.readAll();
        if (reply.error() != QNetworkReply::NoError) {
            qWarning("Twitch: failed to read the channel's rewards - %s",
                     (body.isEmpty() ? reply.errorString().toUtf8() : body).constData());
            return;
        }
        if (id != user_.id())
            return;
        rewards_.clear();
        for (const QJsonValue& value : QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray()) {
            const QJsonObject reward = value.toObject();
            rewards_.append({reward.value(QLatin1String("id")).toString().toUtf8(),
                             reward.value(QLatin1String("title")).toString().toUtf8()});
        }
        emit changed();
    });
}

} // namespace twitch
