/*
 * Defines each Twitch source node kind as a constexpr SourceRow. A row holds its kind, a listen
 * function that connects TwitchClient signals to a fire callback, an example builder, and flags
 * that SourceNode::build reads. SourceKind turns each row into a node class for KindRegistrar.
 * SourceNode runs the row's listen in its constructor and drops shared-chat events unless the node
 * includes them. The example keys feed both the page's property list and the Test button.
 */
#include "source_nodes.h"

#include "plugin_state.h"

#include <algorithm>

namespace twitch {

namespace {

using luma::sdk::Category;

// The example accounts and texts the pages show and the Test button fires.
IrcMessage notice(const QByteArray& tags, const QByteArray& text = {})
{
    // Builds a raw USERNOTICE line and parses it, so examples go through the same tag parsing and
    // escapes as live messages. The C++ "\\s" is "\s" in the line and shows as a space:
    // "Level\\s1" becomes "Level 1".
    QByteArray line = "@" + tags + " :tmi.twitch.tv USERNOTICE #getostrand";
    if (!text.isEmpty())
        line += " :" + text;
    return std::get<IrcMessage>(IrcMessage::parse(line));
}

// Tag prefixes shared by the examples: viewer for the notice's own user, gifter when the sender
// gives the subs.
const QByteArray viewer = "login=getostrand;display-name=GetOstrand";
const QByteArray gifter = "login=lumafan;display-name=LumaFan";

constexpr SourceRow on_chat_message{
    {"io.ostrand.twitch.onchatmessage", "OnChatMessageNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        // received_message carries both chat and whispers; the whisper flag splits them between
        // this node and on_whisper.
        QObject::connect(&client, &TwitchClient::received_message, receiver,
                         [fire](const MessageEvent& event) {
                             if (!event.whisper)
                                 fire(chat_message_keys(event));
                         });
    },
    [] { return chat_message_keys({"example-id", "getostrand", false, "This is a chat message."}); },
    false, true};

constexpr SourceRow on_whisper{
    {"io.ostrand.twitch.onwhisper", "OnWhisperNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        QObject::connect(&client, &TwitchClient::received_message, receiver,
                         [fire](const MessageEvent& event) {
                             if (event.whisper)
                                 fire(whisper_keys(event));
                         });
    },
    [] { return whisper_keys({"example-id", "getostrand", true, "This is a whisper message."}); }};

constexpr SourceRow on_cheer{
    {"io.ostrand.twitch.oncheer", "OnCheerNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        // Asks plugin().cheermotes for its data when a cheer node starts listening, so prefixes()
        // can serve cheermote_in.
        plugin().cheermotes.want();
        // CheerEvent is taken by value so its emote can be filled in before the keys are built.
        QObject::connect(&client, &TwitchClient::received_cheer, receiver, [fire](CheerEvent event) {
            // The bits tag names no cheermote: it is in the text.
            if (event.emote.isEmpty())
                event.emote = cheermote_in(event.text, plugin().cheermotes.prefixes());
            fire(cheer_keys(event));
        });
    },
    [] { return cheer_keys({"example-id", "getostrand", "This is a cheer message.", "Cheer", 100}); }};

// A source fed by one kind of USERNOTICE: its keys are read from the message.
template <class Event, auto signal, EventKeys (*keys)(const IrcMessage&)>
void listen_notice(TwitchClient& client, QObject* receiver, const Fire& fire)
{
    // Every notice source appends shared_keys from shared_source_room, which lets SourceNode drop
    // partner-channel events unless they are included.
    QObject::connect(&client, signal, receiver, [fire](const Event& event) {
        fire(keys(event.message) + shared_keys(shared_source_room(event.message)));
    });
}

constexpr SourceRow on_sub{
    {"io.ostrand.twitch.onsub", "OnSubNode.Name", Category::sources},
    listen_notice<SubEvent, &TwitchClient::received_sub, sub_keys>,
    [] { return sub_keys(notice(viewer + ";msg-param-sub-plan=Prime;msg-param-sub-plan-name=Prime",
                                "This is a sub message.")); },
    false, true};

constexpr SourceRow on_resub{
    {"io.ostrand.twitch.onresub", "OnResubNode.Name", Category::sources},
    listen_notice<ResubEvent, &TwitchClient::received_resub, resub_keys>,
    [] { return resub_keys(notice(viewer + ";msg-param-sub-plan=1000;msg-param-sub-plan-name=Level\\s1"
                                           ";msg-param-streak-months=6;msg-param-should-share-streak=1"
                                           ";msg-param-cumulative-months=6",
                                  "This is a resub message.")); },
    false, true};

constexpr SourceRow on_sub_gift{
    {"io.ostrand.twitch.onsubgift", "OnSubGiftNode.Name", Category::sources},
    listen_notice<SubGiftEvent, &TwitchClient::received_sub_gift, sub_gift_keys>,
    [] { return sub_gift_keys(notice(gifter + ";msg-param-recipient-user-name=getostrand"
                                              ";msg-param-recipient-display-name=GetOstrand"
                                              ";msg-param-gift-months=6;msg-param-sub-plan=2000"
                                              ";msg-param-sub-plan-name=Level\\s2")); },
    false, true};

constexpr SourceRow on_sub_mystery_gift{
    {"io.ostrand.twitch.onsubgroupmysterygift", "OnSubGroupMysteryGiftNode.Name", Category::sources},
    listen_notice<SubMysteryGiftEvent, &TwitchClient::received_sub_mystery_gift, sub_mystery_gift_keys>,
    [] { return sub_mystery_gift_keys(notice(gifter + ";msg-param-mass-gift-count=6"
                                                      ";msg-param-sub-plan=3000"
                                                      ";msg-param-sub-plan-name=Level\\s3")); },
    false, true};

QByteArray anonymous_name()
{
    return luma::sdk::tr("OnGiftSubUpgradeNode.Anonymous");
}

constexpr SourceRow on_gift_sub_upgrade{
    {"io.ostrand.twitch.ongiftsubupgrade", "OnGiftSubUpgradeNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        // Two signals feed this one node. The anonymous form gets its gifter name from
        // anonymous_name each time it fires, so the name follows the current translation.
        listen_notice<GiftPaidUpgradeEvent, &TwitchClient::received_gift_paid_upgrade,
                      gift_upgrade_keys>(client, receiver, fire);
        QObject::connect(&client, &TwitchClient::received_anon_gift_paid_upgrade, receiver,
                         [fire](const AnonGiftPaidUpgradeEvent& event) {
                             fire(anon_gift_upgrade_keys(event.message, anonymous_name()) +
                                  shared_keys(shared_source_room(event.message)));
                         });
    },
    [] { return gift_upgrade_keys(notice(viewer + ";msg-param-sender-login=lumafan"
                                                  ";msg-param-sender-name=LumaFan")); },
    false, true};

constexpr SourceRow on_prime_sub_upgrade{
    {"io.ostrand.twitch.onprimesubupgrade", "OnPrimeSubUpgradeNode.Name", Category::sources},
    listen_notice<PrimePaidUpgradeEvent, &TwitchClient::received_prime_paid_upgrade, prime_upgrade_keys>,
    [] { return prime_upgrade_keys(notice(viewer)); },
    false, true};

constexpr SourceRow on_raided{
    {"io.ostrand.twitch.onraided", "OnRaidedNode.Name", Category::sources},
    listen_notice<RaidedEvent, &TwitchClient::received_raided, raided_keys>,
    [] { return raided_keys(notice("msg-param-login=getostrand;msg-param-displayName=GetOstrand"
                                   ";msg-param-viewerCount=200")); },
    false, true};

constexpr SourceRow on_announcement{
    {"io.ostrand.twitch.onannouncement", "OnAnnouncementNode.Name", Category::sources},
    listen_notice<AnnouncementEvent, &TwitchClient::received_announcement, announcement_keys>,
    [] { return announcement_keys(notice(viewer + ";msg-param-color=PRIMARY", "This is an announcement.")); },
    false, true};

constexpr SourceRow on_hosted{
    {"io.ostrand.twitch.onhosted", "OnHostedNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        // Host events add no shared_keys, so the constructor's shared-chat filter never drops
        // them.
        QObject::connect(&client, &TwitchClient::received_hosted, receiver,
                         [fire](const HostedEvent& event) { fire(hosted_keys(event)); });
    },
    [] { return hosted_keys({"getostrand", 200, false}); },
    true};

constexpr SourceRow on_hosting{
    {"io.ostrand.twitch.onhosting", "OnHostingNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        QObject::connect(&client, &TwitchClient::received_hosting, receiver,
                         [fire](const HostingEvent& event) { fire(hosting_keys(event)); });
    },
    [] { return hosting_keys({"getostrand", 200}); },
    true};

constexpr SourceRow on_unhost{
    {"io.ostrand.twitch.onunhost", "OnUnhostNode.Name", Category::sources},
    [](TwitchClient& client, QObject* receiver, const Fire& fire) {
        QObject::connect(&client, &TwitchClient::received_unhost, receiver,
                         [fire](int viewers) { fire(unhost_keys(viewers)); });
    },
    [] { return unhost_keys(200); },
    true};

// The template parameter is a reference to a row, so each row yields a distinct class whose static
// kind KindRegistrar can read. This needs rows with static storage, as these namespace-scope
// constexpr rows have.
template <const SourceRow& row>
class SourceKind : public SourceNode {
public:
    static constexpr const luma::sdk::Kind& kind = row.kind;
    explicit SourceKind(luma_node* node) : SourceNode(node, row) {}
};

} // namespace

SourceNode::SourceNode(luma_node* node, const SourceRow& row) : TwitchNode(node, row.kind), row_(row)
{
    // Connects with receiver() as the Qt context, so the connections end when that object is
    // destroyed. The callback captures this to reach include_shared_ and fire.
    row_.listen(client(), receiver(), [this](const EventKeys& keys) {
        // A partner channel's message in Shared Chat fires only when the node includes them.
        const bool shared = std::any_of(keys.begin(), keys.end(),
                                        [](const auto& key) { return qstrcmp(key.first, source_room_key) == 0; });
        // include_shared_ is written by build from the sharedchat checkbox, so the filter follows
        // the page's last build.
        if (!shared || include_shared_)
            fire(keys);
    });
}

void SourceNode::build(luma_ui* ui)
{
    status_line(ui, true);
    if (row_.no_longer_sent)
        lui_label(ui, nullptr, luma::sdk::tr("Twitch.NoLongerSent"));
    // Only rows that allow shared chat show the checkbox; for other rows build never writes
    // include_shared_.
    if (row_.shared_chat)
        include_shared_ = lui_checkbox(ui, "sharedchat", luma::sdk::tr("IncludeSharedChat"), false);
    // Rebuilt on every build. Test fires exactly the keys listed below, and it calls fire
    // directly, bypassing the constructor's shared-chat filter.
    const EventKeys example = row_.example();
    if (lui_button(ui, nullptr, luma::sdk::tr("Test")))
        fire(example);
    lui_start_group(ui, luma::sdk::tr("ExampleProperties"));
    for (const auto& [key, value] : example)
        lui_label(ui, key, value.constData());
    lui_end_group(ui);
}

void register_source_kinds(luma::sdk::KindRegistrar& kinds)
{
    // One add per row. A row that has no line here is never offered as a node kind.
    kinds.add<SourceKind<on_chat_message>>();
    kinds.add<SourceKind<on_whisper>>();
    kinds.add<SourceKind<on_cheer>>();
    kinds.add<SourceKind<on_sub>>();
    kinds.add<SourceKind<on_resub>>();
    kinds.add<SourceKind<on_sub_gift>>();
    kinds.add<SourceKind<on_sub_mystery_gift>>();
    kinds.add<SourceKind<on_gift_sub_upgrade>>();
    kinds.add<SourceKind<on_prime_sub_upgrade>>();
    kinds.add<SourceKind<on_raided>>();
    kinds.add<SourceKind<on_hosted>>();
    kinds.add<SourceKind<on_hosting>>();
    kinds.add<SourceKind<on_unhost>>();
    kinds.add<SourceKind<on_announcement>>();
}

} // namespace twitch
