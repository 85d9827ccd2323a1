// The typed chat events of twitch::TwitchClient. Plain values; any thread.
#pragma once

#include "irc_message.h"

#include <QByteArray>

namespace twitch {

// Who wrote a chat line, from its tags.
struct Chatter {
    QByteArray user_id;
    QByteArray badges; // the "badges" tag as sent, e.g. "moderator/1,subscriber/12"
    bool moderator = false;
    bool vip = false;
    bool subscriber = false;
    bool broadcaster = false;
    bool first_message = false;
};

// A chat line or a whisper.
struct MessageEvent {
    QByteArray id;
    QByteArray login;
    bool whisper = false;
    QByteArray text;
    bool action = false;
    bool highlighted = false;
    Chatter chatter = {};
    // Set when Shared Chat mirrored the line from a partner channel: that channel's room id.
    QByteArray source_room_id = {};
};

struct CheerEvent {
    QByteArray id;
    QByteArray login;
    QByteArray text;
    QByteArray emote;
    int bits = 0;
    QByteArray source_room_id = {}; // as for MessageEvent
};

// The partner channel's room id when Shared Chat mirrored message into this channel, else
// empty.
QByteArray shared_source_room(const IrcMessage& message);

// Another channel hosts this one.
struct HostedEvent {
    QByteArray channel;
    int viewers = 0;
    bool is_auto = false;
};

// This channel hosts another one.
struct HostingEvent {
    QByteArray channel;
    int viewers = 0;
};

// A USERNOTICE of one kind ("msg-id"); the nodes read its tags.
template <typename Kind>
struct UserNoticeEvent {
    IrcMessage message;
};

using SubEvent = UserNoticeEvent<struct SubKind>;
using ResubEvent = UserNoticeEvent<struct ResubKind>;
using SubGiftEvent = UserNoticeEvent<struct SubGiftKind>;
using SubMysteryGiftEvent = UserNoticeEvent<struct SubMysteryGiftKind>;
using GiftPaidUpgradeEvent = UserNoticeEvent<struct GiftPaidUpgradeKind>;
using AnonGiftPaidUpgradeEvent = UserNoticeEvent<struct AnonGiftPaidUpgradeKind>;
using PrimePaidUpgradeEvent = UserNoticeEvent<struct PrimePaidUpgradeKind>;
using AnnouncementEvent = UserNoticeEvent<struct AnnouncementKind>;
using RaidedEvent = UserNoticeEvent<struct RaidedKind>;

} // namespace twitch
