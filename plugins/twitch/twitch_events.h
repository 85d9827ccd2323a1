// The typed chat events of twitch::TwitchClient. Plain values; any thread.
#pragma once

#include "irc_message.h"

#include <QByteArray>

namespace twitch {

// A chat line or a whisper.
struct MessageEvent {
    QByteArray id;
    QByteArray login;
    bool whisper = false;
    QByteArray text;
    bool action = false;
    bool highlighted = false;
};

struct CheerEvent {
    QByteArray id;
    QByteArray login;
    QByteArray text;
    QByteArray emote;
    int bits = 0;
};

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
