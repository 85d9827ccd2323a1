/*
 * Keeps the rewards list for the current account. A change of account clears the list and emits
 * changed. refresh sends a read that replaces the whole list when the answer arrives.
 */
#include "channel_rewards.h"

#include "auth.h"
#include "channel_list.h"
#include "twitch_user.h"

#include <QJsonObject>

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
    // Skipped while a read is pending (the QPointer becomes null once the response object is
    // gone). Also skipped when this id's list is under a minute old: refreshes at 0 s and 30 s
    // send one request, and one at 61 s sends a second.
    if (!user_.known() || pending_ || (read_for_ == user_.id() && !fresh_.hasExpired()))
        return;
    read_for_ = user_.id();
    // The minute starts before the answer arrives, so a failed read also waits a minute before the
    // next try.
    fresh_.setRemainingTime(60000);
    pending_ = read_channel_list(this, auth_, user_, api_base_() + QStringLiteral("/helix/channel_points/custom_rewards"),
                                 "the channel's rewards", [this](const QJsonArray& data) {
                                     rewards_.clear();
                                     for (const QJsonValue& value : data) {
                                         const QJsonObject reward = value.toObject();
                                         rewards_.append({reward.value(QLatin1String("id")).toString().toUtf8(),
                                                          reward.value(QLatin1String("title")).toString().toUtf8()});
                                     }
                                     emit changed();
                                 });
}

} // namespace twitch
