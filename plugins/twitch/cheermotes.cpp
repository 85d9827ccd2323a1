/*
 * Reads the channel's cheermote prefixes once per account id, after want was first called.
 * cheermote_in matches chat text against the list that was read.
 */
#include "cheermotes.h"

#include "auth.h"
#include "channel_list.h"
#include "twitch_user.h"

#include <QJsonObject>

#include <algorithm>
#include <cctype>

namespace twitch {

Cheermotes::Cheermotes(luma::plugins::Auth& auth, User& user, std::function<QString()> api_base)
    : auth_(auth), user_(user), api_base_(std::move(api_base))
{
    // A new account drops the old prefixes and, if they are wanted, reads them again.
    connect(&user_, &User::user_id_changed, this, [this] {
        prefixes_.clear();
        fetched_for_.clear();
        if (wanted_)
            fetch();
    });
}

void Cheermotes::want()
{
    wanted_ = true;
    fetch();
}

void Cheermotes::fetch()
{
    // fetched_for_ is set before the answer arrives, so a failed read is not retried for the same
    // account.
    if (!user_.known() || fetched_for_ == user_.id() || pending_)
        return;
    fetched_for_ = user_.id();
    pending_ = read_channel_list(this, auth_, user_, api_base_() + QStringLiteral("/helix/bits/cheermotes"),
                                 "the channel's cheermotes", [this](const QJsonArray& data) {
                                     // Appends rather than replaces; prefixes_ is emptied only
                                     // when the account changes.
                                     for (const QJsonValue& cheermote : data)
                                         prefixes_.append(cheermote.toObject().value(QLatin1String("prefix")).toString().toUtf8());
                                 });
}

QByteArray cheermote_in(QByteArrayView text, const QByteArrayList& prefixes)
{
    for (const QByteArray& word : text.toByteArray().split(' ')) {
        for (const QByteArray& prefix : prefixes) {
            // The amount is whatever follows the prefix. qMin keeps the slice in range when a word
            // is shorter than the prefix.
            const QByteArrayView amount = QByteArrayView(word).sliced(qMin(prefix.size(), word.size()));
            // Words are tried in order, then prefixes in list order. Prefix "Cheer" matches
            // "cheer100" (amount "100") and returns "Cheer". It does not match "cheer" (no amount)
            // or "cheer10x".
            if (!prefix.isEmpty() && word.size() > prefix.size() &&
                QByteArrayView(word).first(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0 &&
                std::all_of(amount.begin(), amount.end(),
                            [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                return prefix;
        }
    }
    return {};
}

} // namespace twitch
