// The keys each Twitch source node puts in its events, read from the chat client's typed
// events. Pure; any thread. Values are strings: numbers in decimal, flags "true" or empty.
#pragma once

#include "twitch_events.h"

#include <QByteArray>
#include <QList>
#include <utility>

namespace twitch {

using EventKeys = QList<std::pair<const char*, QByteArray>>;

EventKeys chat_message_keys(const MessageEvent& event);
EventKeys whisper_keys(const MessageEvent& event);
EventKeys cheer_keys(const CheerEvent& event);
EventKeys sub_keys(const IrcMessage& message);
EventKeys resub_keys(const IrcMessage& message);
EventKeys sub_gift_keys(const IrcMessage& message);
EventKeys sub_mystery_gift_keys(const IrcMessage& message);
EventKeys gift_upgrade_keys(const IrcMessage& message);
// anonymous_name: the translated name that stands for the unknown gifter.
EventKeys anon_gift_upgrade_keys(const IrcMessage& message, const QByteArray& anonymous_name);
EventKeys prime_upgrade_keys(const IrcMessage& message);
EventKeys raided_keys(const IrcMessage& message);
EventKeys hosted_keys(const HostedEvent& event);
EventKeys hosting_keys(const HostingEvent& event);
EventKeys unhost_keys(int viewers);
EventKeys announcement_keys(const IrcMessage& message);
// "twitch source room id" when Shared Chat mirrored the message from a partner channel; none
// otherwise. Sources fire such events only when told to include shared chat.
EventKeys shared_keys(const QByteArray& source_room_id);
inline constexpr char source_room_key[] = "twitch source room id";

} // namespace twitch
