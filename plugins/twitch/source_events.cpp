/*
 * Builds the ordered key and value lists that Twitch source nodes fire, from typed chat events or
 * from the raw USERNOTICE. Most builders join small helper lists with QList's +: user, gifter,
 * plan and shared-room keys. Keys therefore keep a fixed order, and a tag missing from the message
 * becomes an empty value.
 */
#include "source_events.h"

namespace twitch {

namespace {

QByteArray flag(bool set)
{
    return set ? QByteArray("true") : QByteArray();
}

QByteArray tag(const IrcMessage& message, const char* key)
{
    // An absent tag and an empty tag give the same empty value.
    return message.tag(key).value_or(QByteArray());
}

// A display name when the tag holds one, else the login.
QByteArray name_or(const IrcMessage& message, const char* name_key, const QByteArray& login)
{
    const QByteArray name = tag(message, name_key);
    // Example: display-name absent and login "getostrand" gives the name "getostrand".
    return name.isEmpty() ? login : name;
}

QByteArray number_or_zero(const QByteArray& text)
{
    // toInt turns missing or non-numeric text into 0, so the key always holds a number: "" becomes
    // "0".
    return QByteArray::number(text.toInt());
}

EventKeys plan_keys(const IrcMessage& message)
{
    return {{"twitch sub plan id", tag(message, "msg-param-sub-plan")},
            {"twitch sub plan name", tag(message, "msg-param-sub-plan-name")}};
}

EventKeys user_keys(const IrcMessage& message)
{
    const QByteArray login = tag(message, "login");
    // Read from the notice's own sender. gifter_keys reads the same two tags under gifter keys,
    // for notices whose sender is the gifter.
    return {{"twitch login", login}, {"twitch name", name_or(message, "display-name", login)}};
}

EventKeys gifter_keys(const IrcMessage& message)
{
    const QByteArray login = tag(message, "login");
    return {{"twitch gifter login", login},
            {"twitch gifter name", name_or(message, "display-name", login)}};
}

} // namespace

EventKeys shared_keys(const QByteArray& source_room_id)
{
    // An empty room id adds no key, so only mirrored messages carry source_room_key, which
    // SourceNode looks for.
    if (source_room_id.isEmpty())
        return {};
    return {{source_room_key, source_room_id}};
}

EventKeys chat_message_keys(const MessageEvent& event)
{
    const Chatter& who = event.chatter;
    // Both "twitch login" and "twitch name" hold event.login; no display name is read from the
    // event here.
    return EventKeys{{"twitch msg id", event.id},
                     {"twitch login", event.login},
                     {"twitch name", event.login},
                     {"twitch message", event.text},
                     {"twitch msg action?", flag(event.action)},
                     {"twitch msg highlighted?", flag(event.highlighted)},
                     {"twitch user id", who.user_id},
                     {"twitch badges", who.badges},
                     {"twitch moderator?", flag(who.moderator)},
                     {"twitch vip?", flag(who.vip)},
                     {"twitch subscriber?", flag(who.subscriber)},
                     {"twitch broadcaster?", flag(who.broadcaster)},
                     {"twitch first message?", flag(who.first_message)}} +
           shared_keys(event.source_room_id);
}

EventKeys whisper_keys(const MessageEvent& event)
{
    return {{"twitch msg id", event.id},
            {"twitch login", event.login},
            {"twitch name", event.login},
            {"twitch message", event.text}};
}

EventKeys cheer_keys(const CheerEvent& event)
{
    return EventKeys{{"twitch msg id", event.id},         {"twitch login", event.login},
                     {"twitch name", event.login},        {"twitch message", event.text},
                     {"twitch cheer emote", event.emote}, {"twitch bits", QByteArray::number(event.bits)}} +
           shared_keys(event.source_room_id);
}

EventKeys sub_keys(const IrcMessage& message)
{
    // The notice's text is its second parameter; it is empty when the notice carries none.
    return user_keys(message) + EventKeys{{"twitch message", message.param(1).toByteArray()}} +
           plan_keys(message);
}

EventKeys resub_keys(const IrcMessage& message)
{
    return sub_keys(message) +
           EventKeys{{"twitch streak months", number_or_zero(tag(message, "msg-param-streak-months"))},
                     {"twitch sharing streak?", flag(tag(message, "msg-param-should-share-streak") == "1")},
                     {"twitch sub months", tag(message, "msg-param-cumulative-months")}};
}

EventKeys sub_gift_keys(const IrcMessage& message)
{
    const QByteArray login = tag(message, "msg-param-recipient-user-name");
    // A missing or non-positive gift-months tag gives 1: no tag makes toInt return 0, so the key
    // is "1"; "6" stays "6".
    const int months = tag(message, "msg-param-gift-months").toInt();
    // Here the recipient tags fill login and name, and the notice's own login becomes the gifter.
    return EventKeys{{"twitch login", login},
                     {"twitch name", name_or(message, "msg-param-recipient-display-name", login)}} +
           gifter_keys(message) +
           EventKeys{{"twitch sub months", QByteArray::number(months > 0 ? months : 1)}} +
           plan_keys(message);
}

EventKeys sub_mystery_gift_keys(const IrcMessage& message)
{
    return gifter_keys(message) +
           EventKeys{{"twitch gift count", tag(message, "msg-param-mass-gift-count")}} +
           plan_keys(message);
}

EventKeys gift_upgrade_keys(const IrcMessage& message)
{
    const QByteArray sender = tag(message, "msg-param-sender-login");
    // "twitch gifter anonymous?" is set empty on purpose, so named and anonymous gift upgrades
    // expose the same keys.
    return user_keys(message) +
           EventKeys{{"twitch gifter login", sender},
                     {"twitch gifter name", name_or(message, "msg-param-sender-name", sender)},
                     {"twitch gifter anonymous?", {}},
                     {"twitch event type", "upgrade"},
                     {"twitch upgrade type", "gift"}};
}

EventKeys anon_gift_upgrade_keys(const IrcMessage& message, const QByteArray& anonymous_name)
{
    // No gifter login exists here. The gifter name is the caller's translated anonymous_name, and
    // the anonymous flag is "true".
    return user_keys(message) + EventKeys{{"twitch gifter name", anonymous_name},
                                          {"twitch gifter anonymous?", "true"},
                                          {"twitch event type", "upgrade"},
                                          {"twitch upgrade type", "gift"}};
}

EventKeys prime_upgrade_keys(const IrcMessage& message)
{
    return user_keys(message) +
           EventKeys{{"twitch event type", "upgrade"}, {"twitch upgrade type", "prime"}};
}

EventKeys raided_keys(const IrcMessage& message)
{
    // Raided reads its own msg-param tags, with no fallback from display name to login.
    return {{"twitch login", tag(message, "msg-param-login")},
            {"twitch name", tag(message, "msg-param-displayName")},
            {"twitch viewer count", tag(message, "msg-param-viewerCount")}};
}

EventKeys hosted_keys(const HostedEvent& event)
{
    // The typed host events carry the viewer count as an int, written in decimal.
    return {{"twitch host channel", event.channel},
            {"twitch viewer count", QByteArray::number(event.viewers)},
            {"twitch hosting auto?", flag(event.is_auto)}};
}

EventKeys hosting_keys(const HostingEvent& event)
{
    return {{"twitch host channel", event.channel},
            {"twitch viewer count", QByteArray::number(event.viewers)}};
}

EventKeys unhost_keys(int viewers)
{
    return {{"twitch viewer count", QByteArray::number(viewers)}};
}

EventKeys announcement_keys(const IrcMessage& message)
{
    return user_keys(message) +
           EventKeys{{"twitch message", message.param(1).toByteArray()},
                     {"twitch color", tag(message, "msg-param-color")}};
}

} // namespace twitch
