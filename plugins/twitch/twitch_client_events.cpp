// How twitch::TwitchClient reads its typed events from the server's messages.
#include "twitch_client.h"

#include <cctype>

namespace twitch {

namespace {

// The nick before the first '!' of the prefix, or the whole prefix when it has none; a message
// without a prefix gives an empty login. "viewer!viewer@host" gives "viewer".
QByteArray sender_login(const IrcMessage& message)
{
    const QByteArrayView prefix = message.prefix().value_or(QByteArrayView());
    const qsizetype bang = prefix.indexOf('!');
    return (bang < 0 ? prefix : prefix.first(bang)).toByteArray();
}

// Splits text at its first space; the rest is empty when there is none.
std::pair<QByteArrayView, QByteArrayView> split_first_word(QByteArrayView text)
{
    // Only the first space splits, so "chan 12 extra" gives "chan" and "12 extra".
    const qsizetype space = text.indexOf(' ');
    if (space < 0)
        return {text, {}};
    return {text.first(space), text.sliced(space + 1)};
}

// The first space-separated word of text that reads as a decimal integer, or 0.
int first_number(QByteArrayView text)
{
    // Words are tried in order, so "is now hosting you for 15 viewers." gives 15; a word like
    // "15." fails toInt and is skipped.
    for (const QByteArray& word : text.toByteArray().split(' ')) {
        bool ok = false;
        const int number = word.toInt(&ok);
        if (ok)
            return number;
    }
    return 0;
}

// A badge matches by its name plus '/', so "vip" matches "vip/1" but not "vipx/1".
bool has_badge(QByteArrayView badges, QByteArrayView name)
{
    for (const QByteArray& badge : badges.toByteArray().split(','))
        if (badge.startsWith(name.toByteArray() + '/'))
            return true;
    return false;
}

// For each flag, the tag alone or the badge alone is enough, and a founder badge counts as
// subscriber. An absent tag never equals "1", while vip counts whenever its tag is present,
// whatever its value.
Chatter chatter_of(const IrcMessage& message)
{
    const QByteArray badges = message.tag("badges").value_or(QByteArray());
    Chatter chatter;
    chatter.user_id = message.tag("user-id").value_or(QByteArray());
    chatter.badges = badges;
    chatter.moderator = message.tag("mod") == "1" || has_badge(badges, "moderator");
    chatter.vip = message.has_tag("vip") || has_badge(badges, "vip");
    chatter.subscriber = message.tag("subscriber") == "1" || has_badge(badges, "subscriber") ||
                         has_badge(badges, "founder");
    chatter.broadcaster = has_badge(badges, "broadcaster");
    chatter.first_message = message.tag("first-msg") == "1";
    return chatter;
}

using NoticeHandler = void (*)(TwitchClient*, const IrcMessage&);

struct NoticeKind {
    QByteArrayView msg_id;
    NoticeHandler emit_event;
};

} // namespace

// Empty when source-room-id is missing or equals room-id, as it does for the channel's own lines;
// otherwise it is the partner's room.
QByteArray shared_source_room(const IrcMessage& message)
{
    const QByteArray source = message.tag("source-room-id").value_or(QByteArray());
    return source == message.tag("room-id").value_or(QByteArray()) ? QByteArray() : source;
}

void TwitchClient::on_user_notice(const IrcMessage& message)
{
    // Built once. The capture-free lambdas convert to NoticeHandler, and each one passes the whole
    // message on.
    static const NoticeKind kinds[] = {
        {"sub", [](TwitchClient* c, const IrcMessage& m) { emit c->received_sub({m}); }},
        {"resub", [](TwitchClient* c, const IrcMessage& m) { emit c->received_resub({m}); }},
        {"subgift", [](TwitchClient* c, const IrcMessage& m) { emit c->received_sub_gift({m}); }},
        {"submysterygift", [](TwitchClient* c, const IrcMessage& m) { emit c->received_sub_mystery_gift({m}); }},
        {"primepaidupgrade", [](TwitchClient* c, const IrcMessage& m) { emit c->received_prime_paid_upgrade({m}); }},
        {"giftpaidupgrade", [](TwitchClient* c, const IrcMessage& m) { emit c->received_gift_paid_upgrade({m}); }},
        {"anongiftpaidupgrade",
         [](TwitchClient* c, const IrcMessage& m) { emit c->received_anon_gift_paid_upgrade({m}); }},
        {"raid", [](TwitchClient* c, const IrcMessage& m) { emit c->received_raided({m}); }},
        {"announcement", [](TwitchClient* c, const IrcMessage& m) { emit c->received_announcement({m}); }},
    };
    // Shared Chat wraps a partner channel's notice; it is read as the kind it wraps.
    std::optional<QByteArray> msg_id = message.tag("msg-id");
    // When source-msg-id is missing, the id stays "sharedchatnotice", matches no row and is only
    // logged.
    if (msg_id == "sharedchatnotice")
        msg_id = message.tag("source-msg-id").value_or(*msg_id);
    if (!msg_id) {
        qWarning("Twitch IRC client failed to parse USERNOTICE without msg-id");
        return;
    }
    for (const NoticeKind& kind : kinds) {
        if (kind.msg_id == *msg_id) {
            kind.emit_event(this, message);
            return;
        }
    }
    qWarning("Twitch IRC client: unknown USERNOTICE %s", msg_id->constData());
}

void TwitchClient::on_host_target(const IrcMessage& message)
{
    if (message.param_count() < 2) {
        qWarning("Twitch IRC client failed to parse HOSTTARGET");
        return;
    }
    // The parameter reads "<channel> <viewers>", with "-" as the channel when hosting stopped.
    // "otherchan 42" emits received_hosting with 42, and "- 0" emits received_unhost(0). A missing
    // or non-numeric count gives 0.
    const auto [channel, count] = split_first_word(message.param(1));
    const int viewers = count.toInt();
    if (channel == "-")
        emit received_unhost(viewers);
    else
        emit received_hosting({channel.toByteArray(), viewers});
}

void TwitchClient::on_whisper(const IrcMessage& message)
{
    if (message.param_count() < 2) {
        qWarning("Twitch IRC client failed to parse WHISPER");
        return;
    }
    // Whispers carry their id in "message-id".
    const QByteArray id = message.tag("message-id").value_or(message.tag("id").value_or(QByteArray()));
    // The id falls back to "id", then to empty. The fields follow MessageEvent: id, login, whisper
    // true, text, not action, not highlighted; chatter and source room keep their defaults.
    emit received_message({id, sender_login(message), true,
                           message.param(1).toByteArray(), false, false});
}

void TwitchClient::on_priv_msg(const IrcMessage& message)
{
    if (message.param_count() < 2) {
        qWarning("Twitch IRC client failed to parse PRIVMSG");
        return;
    }
    const QByteArray sender = sender_login(message);
    QByteArrayView text = message.param(1);
    const QByteArray id = message.tag("id").value_or(QByteArray());
    // There are three cases: lines from "jtv" are host notices, lines with a bits tag are cheers,
    // and the rest are chat lines.
    if (sender == "jtv") {
        on_host_notice(text);
    } else if (const std::optional<QByteArray> bits = message.tag("bits")) {
        // Leading non-digits name the emote and the rest is the count. "Cheer100" gives "Cheer"
        // and 100, "250" gives an empty emote and 250, and a value with no digit gives 0. The cast
        // keeps isdigit's argument in the unsigned char range.
        const QByteArray value = bits->trimmed();
        qsizetype digit = 0;
        while (digit < value.size() && !std::isdigit(static_cast<unsigned char>(value[digit])))
            ++digit;
        emit received_cheer({id, sender, text.toByteArray(), value.first(digit), value.sliced(digit).toInt(),
                             shared_source_room(message)});
    } else {
        // A /me line arrives as \x01ACTION text\x01, so sliced(8, size - 9) drops the 8-byte
        // opening and the closing \x01.
        const bool action = text.startsWith("\x01" "ACTION ") && text.endsWith('\x01');
        if (action)
            text = text.sliced(8, text.size() - 9);
        const bool highlighted = !action && message.tag("msg-id") == "highlighted-message";
        emit received_message({id, sender, false, text.toByteArray(), action, highlighted,
                               chatter_of(message), shared_source_room(message)});
    }
}

void TwitchClient::on_host_notice(QByteArrayView text)
{
    // Only texts containing "hosting you" count. Viewers come from the first number when "hosting
    // you for" appears, else 0, and "auto" anywhere sets is_auto. "chan is now auto hosting you
    // for 7 viewers." gives chan, 7, true.
    const auto [channel, rest] = split_first_word(text);
    int viewers = 0;
    if (rest.contains("hosting you for"))
        viewers = first_number(rest);
    else if (!rest.contains("hosting you"))
        return;
    emit received_hosted({channel.toByteArray(), viewers, rest.contains("auto")});
}

} // namespace twitch
