/*
 * Action and operator nodes that act on Twitch through the Helix API or the chat client when an
 * event arrives. Most kinds are TextRow data rows run by one TextActionNode class. Its text fields
 * are evaluated as expressions against the event, and the row's act function then builds the
 * request. RowKind turns each row into its own registrable type. API requests go through
 * ActionNode::call, which sends through the plugin's auth and logs failures, after when_known has
 * deferred them through the plugin's user object. Three kinds that use selects or a checkbox have
 * their own classes.
 */
#include "action_nodes.h"

#include "plugin_state.h"

#include <QJsonDocument>
#include <QNetworkReply>

#include <array>

namespace twitch {

using luma::sdk::Category;
using luma::sdk::tr;

namespace {

QByteArray evaluate(const QByteArray& text, luma_event* event)
{
    // The expression result comes back as an allocated string; it is copied into a QByteArray and
    // then destroyed.
    char* value = luma_expression(text.constData(), event);
    QByteArray result(value);
    luma_string_destroy(value);
    return result;
}

} // namespace

QByteArray ActionNode::broadcaster()
{
    return plugin().user.id();
}

bool ActionNode::linked()
{
    // Every auth state other than NotLinked counts as linked.
    return plugin().auth.state() != luma::plugins::Auth::NotLinked;
}

QUrlQuery ActionNode::broadcaster_query(bool moderator, const char* key)
{
    QUrlQuery query;
    // When moderator is true, the same broadcaster id is added a second time as moderator_id,
    // giving <key>=<id>&moderator_id=<id>.
    query.addQueryItem(QString::fromLatin1(key), QString::fromUtf8(broadcaster()));
    if (moderator)
        query.addQueryItem(QStringLiteral("moderator_id"), QString::fromUtf8(broadcaster()));
    return query;
}

void ActionNode::call(const Call& call, std::function<void(const QByteArray& body)> done)
{
    QUrl url(twitch_service().api + call.path);
    url.setQuery(call.query);
    // Without a body, an empty payload is sent; with one, compact JSON is sent.
    const QByteArray body =
        call.body ? QJsonDocument(*call.body).toJson(QJsonDocument::Compact) : QByteArray();
    luma::plugins::AuthResponse* response = plugin().auth.send(call.method, url, body);
    const char* failure = call.failure;
    // receiver() is the connection's context, so the reply handler is dropped if that object is
    // destroyed first.
    QObject::connect(response, &luma::plugins::AuthResponse::finished, receiver(),
                     [failure, done](QNetworkReply& reply) {
                         const QByteArray answer = reply.readAll();
                         if (reply.error() != QNetworkReply::NoError) {
                             // Without an answer (no network, no answer in time) the cause is said.
                             const QByteArray cause = answer.isEmpty() ? reply.errorString().toUtf8() : answer;
                             // The failure text's %s is replaced by the reply body, or by Qt's
                             // error string when the body is empty. done runs only on success.
                             qWarning("%s", QByteArray(failure).replace("%s", cause).constData());
                             return;
                         }
                         if (done)
                             done(answer);
                     });
}

void ActionNode::when_known(luma_event* event, std::function<void(luma_event* event)> send)
{
    // The event is cloned because the caller's event is only borrowed. The shared_ptr destroys the
    // clone when the last copy of the callback goes away.
    std::shared_ptr<luma_event> held(luma_event_clone(event), luma_event_destroy);
    plugin().user.when_known(kind().id, receiver(), [held, send] { send(held.get()); });
}

void ActionNode::with_user_id(const QByteArray& login, std::function<void(const QByteArray& id)> done)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("login"), QString::fromUtf8(login));
    call({"GET", QStringLiteral("/helix/users"), query, std::nullopt,
          "Twitch: failed to fetch user info - %s"},
         [done](const QByteArray& body) {
             // If the lookup returns no id, for example for an unknown login, done is never called
             // and the request that depends on it is not sent.
             const QByteArray id = first_data(body).value(QLatin1String("id")).toString().toUtf8();
             if (id.isEmpty())
                 qWarning("Twitch: failed to fetch user info - %s", body.constData());
             else
                 done(id);
         });
}

namespace {

// ---- Kinds made of text fields -------------------------------------------------------------

struct TextField {
    const char* key;
    const char* label;
    // A null default_key means the field starts empty and resets to an empty value.
    const char* default_key; // a translation key, or null for an empty default
};

// Sends the row's request or chat line with the fields' values, evaluated with the event, in
// field order. The event is borrowed for the call.
using Act = void (*)(ActionNode& node, const QByteArrayList& values, luma_event* event);

struct TextRow {
    luma::sdk::Kind kind;
    std::array<TextField, 3> fields;
    // This is how many entries of fields are used, from 0 to 3. named_key must have this many %n
    // placeholders.
    int field_count;
    const char* named_key; // the name with the fields' values as arguments
    bool chat;             // works through the chat client, not the API
    Act act;
    // This is true only for get_stream_title. on_event then leaves forwarding to the act, which
    // may never forward if its request fails.
    bool holds_event = false; // the act passes the event on itself, once answered
};

class TextActionNode : public ActionNode {
public:
    TextActionNode(luma_node* node, const TextRow& row) : ActionNode(node, row.kind), row_(row)
    {
        // values_ starts with one entry per used field, in field order, holding the translated
        // default or "".
        for (int i = 0; i < row_.field_count; ++i)
            values_.append(row_.fields[i].default_key ? tr(row_.fields[i].default_key) : "");
    }

    void name(char* buffer) override
    {
        luma_tr* text = luma::sdk::tr_arg(row_.named_key);
        // Each value fills the next placeholder of named_key. For example, whisper with values
        // "bob" and "hi" fills %1 and %2 in that order.
        for (const QByteArray& value : values_)
            luma_tr_str(text, value.constData());
        luma_tr_end_str(text, buffer);
    }

    void build(luma_ui* ui) override
    {
        status_line(ui, row_.chat);
        for (int i = 0; i < row_.field_count; ++i) {
            const TextField& field = row_.fields[i];
            // lui_text returns the current text of the field, so values_ tracks edits and
            // refresh_name keeps the name in step.
            values_[i] = lui_text(ui, field.key, tr(field.label),
                                  field.default_key ? tr(field.default_key) : "");
        }
        refresh_name();
    }

    void on_event(luma_event* event) override
    {
        // Chat rows work without an API link. API rows do nothing while not linked, but the event
        // still passes on.
        const bool sends = row_.chat || linked();
        if (sends) {
            QByteArrayList evaluated;
            // Fields are evaluated now, while the event is at hand, so a deferred request uses the
            // values as they were at arrival.
            for (const QByteArray& value : values_)
                evaluated.append(evaluate(value, event));
            if (row_.chat)
                row_.act(*this, evaluated, event);
            else
                when_known(event, [this, evaluated](luma_event* held) { row_.act(*this, evaluated, held); });
        }
        if (!sends || !row_.holds_event)
            to_parent(event);
    }

private:
    const TextRow& row_;
    QByteArrayList values_;
};

template <const auto& row, class NodeClass>
class RowKind : public NodeClass {
public:
    // Each row becomes a distinct class with its own static kind, as KindRegistrar::add requires.
    // The row is a reference to a constexpr object with static storage, so row_ stays valid.
    static constexpr const luma::sdk::Kind& kind = row.kind;
    explicit RowKind(luma_node* node) : NodeClass(node, row) {}
};

QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> items)
{
    // QJsonObject::insert replaces existing keys, so a repeated key keeps its last value.
    QJsonObject made;
    for (const auto& [key, value] : items)
        made.insert(key, value);
    return made;
}

constexpr TextField message_field{"message", "ChatSayNode.MessageField", "ChatSayNode.DefaultMessage"};
constexpr TextField user_field{"!user", "UserField", "DefaultUser"};
constexpr TextField reason_field{"!reason", "ReasonField", "DefaultReason"};
constexpr TextField timeout_field{"!timeoutsecs", "TimeoutViewerNode.TimeoutSecondsField", nullptr};

constexpr TextRow chat_say{
    {"io.ostrand.twitch.chatsay", "ChatSayNode.Name", Category::actions},
    {message_field}, 1, "ChatSayNode.Name.%1", true,
    [](ActionNode& node, const QByteArrayList& values, luma_event*) {
        node.say(values[0]);
    }};

constexpr TextRow chat_announce{
    {"io.ostrand.twitch.chatannounce", "ChatAnnounceNode.Name", Category::actions},
    {TextField{"!message", "ChatAnnounceNode.MessageField", "ChatAnnounceNode.DefaultMessage"}}, 1,
    "ChatAnnounceNode.Name.%1", false,
    [](ActionNode& node, const QByteArrayList& values, luma_event*) {
        node.call({"POST", QStringLiteral("/helix/chat/announcements"), ActionNode::broadcaster_query(true),
                   object({{QStringLiteral("message"), QString::fromUtf8(values[0])}}),
                   "Twitch: failed to send announcement - %s"});
    }};

constexpr TextRow whisper{
    {"io.ostrand.twitch.whisper", "WhisperNode.Name", Category::actions},
    {TextField{"!to", "WhisperNode.ToField", "WhisperNode.DefaultTo"},
     TextField{"!message", "WhisperNode.MessageField", "WhisperNode.DefaultMessage"}}, 2,
    "WhisperNode.Name.%1.%2", false,
    [](ActionNode& node, const QByteArrayList& values, luma_event*) {
        // values is only borrowed for the duration of the act, so the message is copied before the
        // asynchronous user lookup.
        const QByteArray message = values[1];
        node.with_user_id(values[0], [&node, message](const QByteArray& to) {
            QUrlQuery query = ActionNode::broadcaster_query(false, "from_user_id");
            query.addQueryItem(QStringLiteral("to_user_id"), QString::fromUtf8(to));
            node.call({"POST", QStringLiteral("/helix/whispers"), query,
                       object({{QStringLiteral("message"), QString::fromUtf8(message)}}),
                       "Twitch: failed to send whisper - %s"});
        });
    }};

constexpr TextRow create_stream_marker{
    {"io.ostrand.twitch.createstreammarker", "CreateStreamMarkerNode.Name", Category::actions},
    {TextField{"!description", "CreateStreamMarkerNode.DescriptionField",
               "CreateStreamMarkerNode.DefaultDescription"}}, 1,
    "CreateStreamMarkerNode.Name.%1", false,
    [](ActionNode& node, const QByteArrayList& values, luma_event*) {
        // Markers take the broadcaster as user_id in the JSON body and use an empty query.
        node.call({"POST", QStringLiteral("/helix/streams/markers"), {},
                   object({{QStringLiteral("user_id"), QString::fromUtf8(ActionNode::broadcaster())},
                           {QStringLiteral("description"), QString::fromUtf8(values[0])}}),
                   "Twitch: failed to create marker - %s"});
    }};

constexpr TextRow set_stream_title{
    {"io.ostrand.twitch.setstreamtitle", "SetStreamTitleNode.Name", Category::actions},
    {TextField{"!name", "SetStreamTitleNode.NameField", "SetStreamTitleNode.DefaultName"}}, 1,
    "SetStreamTitleNode.Name.%1", false,
    [](ActionNode& node, const QByteArrayList& values, luma_event*) {
        node.call({"PATCH", QStringLiteral("/helix/channels"), ActionNode::broadcaster_query(false),
                   object({{QStringLiteral("title"), QString::fromUtf8(values[0])}}),
                   "Twitch: failed to update stream - %s"},
                  [](const QByteArray&) { qInfo("Twitch: received update stream confirmation"); });
    }};

constexpr TextRow raid_channel{
    {"io.ostrand.twitch.raidchannel2", "RaidChannelNode.Name", Category::actions},
    {TextField{"!channel", "RaidChannelNode.ChannelField", "RaidChannelNode.DefaultChannel"}}, 1,
    "RaidChannelNode.Name.%1", false,
    [](ActionNode& node, const QByteArrayList& values, luma_event*) {
        // The channel field holds a login, which is turned into an id before the raid request
        // names it as the target.
        node.with_user_id(values[0], [&node](const QByteArray& to) {
            QUrlQuery query = ActionNode::broadcaster_query(false, "from_broadcaster_id");
            query.addQueryItem(QStringLiteral("to_broadcaster_id"), QString::fromUtf8(to));
            node.call({"POST", QStringLiteral("/helix/raids"), query, std::nullopt,
                       "Twitch: failed to raid - %s"});
        });
    }};

// The operator: the event waits for the title and goes on with it; a failed request ends it.
constexpr TextRow get_stream_title{
    {"io.ostrand.twitch.getstreamtitle", "GetStreamTitleNode.Name", Category::operators},
    {TextField{"!key", "GetStreamTitleNode.KeyField", "GetStreamTitleNode.DefaultKey"}}, 1,
    "GetStreamTitleNode.Name.%1", false,
    [](ActionNode& node, const QByteArrayList& values, luma_event* event) {
        // The act clones the event again, because the clone from when_known is destroyed once this
        // act returns, while the reply arrives later.
        std::shared_ptr<luma_event> held(luma_event_clone(event), luma_event_destroy);
        const QByteArray key = values[0];
        node.call({"GET", QStringLiteral("/helix/channels"), ActionNode::broadcaster_query(false),
                   std::nullopt, "Twitch: failed to get stream details - %s"},
                  [&node, held, key](const QByteArray& body) {
                      const QByteArray title =
                          first_data(body).value(QLatin1String("title")).toString().toUtf8();
                      // The title goes under the event field named by the key field. A title
                      // missing from the reply sets an empty string.
                      luma_event_set(held.get(), key.constData(), title.constData());
                      node.to_parent(held.get());
                  });
    },
    true};

// ---- Viewer status: ban, time-out, mod, VIP and their undoing -----------------------------

struct ViewerCall {
    const char* method;
    const char* path;
    bool moderator;     // the moderator id goes in the query
    bool user_in_query; // else the user goes in a {"data": {…}} body
    bool timeout;       // the body carries a duration
    const char* failure;
};

template <const ViewerCall& how>
void set_viewer_status(ActionNode& node, const QByteArrayList& values, luma_event*)
{
    // values.value() returns an empty array past the end. For timeout the values are user,
    // seconds, reason; for ban they are user, reason. The reason is always the last value.
    const QByteArray duration = how.timeout ? values.value(1) : QByteArray();
    // Kinds that put the user in the query send no body, so they need no reason.
    const QByteArray reason = how.user_in_query ? QByteArray() : values.value(values.size() - 1);
    node.with_user_id(values[0], [&node, duration, reason](const QByteArray& user) {
        // how is a template reference to a constexpr object, so the lambda can use it without
        // capturing it.
        QUrlQuery query = ActionNode::broadcaster_query(how.moderator);
        std::optional<QJsonObject> body;
        if (how.user_in_query) {
            query.addQueryItem(QStringLiteral("user_id"), QString::fromUtf8(user));
        } else {
            QJsonObject data = object({{QStringLiteral("user_id"), QString::fromUtf8(user)},
                                       {QStringLiteral("reason"), QString::fromUtf8(reason)}});
            if (how.timeout)
                data.insert(QStringLiteral("duration"), duration.toInt());
            body = object({{QStringLiteral("data"), data}});
        }
        node.call({how.method, QString::fromLatin1(how.path), query, body, how.failure});
    });
}

constexpr ViewerCall ban{"POST", "/helix/moderation/bans", true, false, false, "Twitch: failed to ban user - %s"};
// This entry is shared by unban_viewer and untimeout_viewer.
constexpr ViewerCall unban{"DELETE", "/helix/moderation/bans", true, true, false, "Twitch: failed to unban user - %s"};
constexpr ViewerCall timeout{"POST", "/helix/moderation/bans", true, false, true, "Twitch: failed to ban user - %s"};
constexpr ViewerCall mod{"POST", "/helix/moderation/moderators", false, true, false, "Twitch: failed to mod user - %s"};
constexpr ViewerCall unmod{"DELETE", "/helix/moderation/moderators", false, true, false, "Twitch: failed to unmod user - %s"};
constexpr ViewerCall vip{"POST", "/helix/channels/vips", false, true, false, "Twitch: failed to VIP user - %s"};
constexpr ViewerCall unvip{"DELETE", "/helix/channels/vips", false, true, false, "Twitch: failed to unVIP user - %s"};

constexpr TextRow ban_viewer{{"io.ostrand.twitch.banviewer", "BanViewerNode.Name", Category::actions},
    {user_field, reason_field}, 2, "BanViewerNode.Name.%1.%2", false, set_viewer_status<ban>};
constexpr TextRow unban_viewer{{"io.ostrand.twitch.unbanviewer", "UnbanViewerNode.Name", Category::actions},
    {user_field}, 1, "UnbanViewerNode.Name.%1", false, set_viewer_status<unban>};
constexpr TextRow timeout_viewer{{"io.ostrand.twitch.timeoutviewer", "TimeoutViewerNode.Name", Category::actions},
    {user_field, timeout_field, reason_field}, 3, "TimeoutViewerNode.Name.%1.%2.%3", false,
    set_viewer_status<timeout>};
constexpr TextRow untimeout_viewer{{"io.ostrand.twitch.untimeoutviewer", "UntimeoutViewerNode.Name", Category::actions},
    {user_field}, 1, "UntimeoutViewerNode.Name.%1", false, set_viewer_status<unban>};
constexpr TextRow mod_viewer{{"io.ostrand.twitch.modviewer", "ModViewerNode.Name", Category::actions},
    {user_field}, 1, "ModViewerNode.Name.%1", false, set_viewer_status<mod>};
constexpr TextRow unmod_viewer{{"io.ostrand.twitch.unmodviewer", "UnmodViewerNode.Name", Category::actions},
    {user_field}, 1, "UnmodViewerNode.Name.%1", false, set_viewer_status<unmod>};
constexpr TextRow vip_viewer{{"io.ostrand.twitch.vipviewer", "VipViewerNode.Name", Category::actions},
    {user_field}, 1, "VipViewerNode.Name.%1", false, set_viewer_status<vip>};
constexpr TextRow unvip_viewer{{"io.ostrand.twitch.unvipviewer", "UnvipViewerNode.Name", Category::actions},
    {user_field}, 1, "UnvipViewerNode.Name.%1", false, set_viewer_status<unvip>};

// ---- Kinds without text fields -------------------------------------------------------------

constexpr TextRow cancel_raid{{"io.ostrand.twitch.cancelraid", "CancelRaidNode.Name", Category::actions},
    {}, 0, "CancelRaidNode.Name", false,
    [](ActionNode& node, const QByteArrayList&, luma_event*) {
        node.call({"DELETE", QStringLiteral("/helix/raids"), ActionNode::broadcaster_query(false),
                   std::nullopt, "Twitch: failed to cancel raid - %s"});
    }};

constexpr TextRow delete_message{{"io.ostrand.twitch.deletemessage2", "DeleteMessageNode.Name", Category::actions},
    {}, 0, "DeleteMessageNode.Name", false,
    [](ActionNode& node, const QByteArrayList&, luma_event* event) {
        // Without a message id the request would clear the whole chat.
        if (const char* id = luma_event_get(event, "twitch msg id"); id && *id) {
            QUrlQuery query = ActionNode::broadcaster_query(true);
            query.addQueryItem(QStringLiteral("message_id"), QString::fromUtf8(id));
            node.call({"DELETE", QStringLiteral("/helix/moderation/chat"), query, std::nullopt,
                       "Twitch: failed to delete chat - %s"});
        }
    }};

constexpr TextRow clear_chat{{"io.ostrand.twitch.clearchat", "ClearChatNode.Name", Category::actions},
    {}, 0, "ClearChatNode.Name", false,
    [](ActionNode& node, const QByteArrayList&, luma_event*) {
        // This is the same endpoint as delete_message, but without a message_id.
        node.call({"DELETE", QStringLiteral("/helix/moderation/chat"), ActionNode::broadcaster_query(true),
                   std::nullopt, "Twitch: failed to delete chat - %s"});
    }};

} // namespace

// ---- Kinds with their own fields --------------------------------------------------------------

class CreateClipNode : public ActionNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.twitch.createclip", "CreateClipNode.Name",
                                          Category::actions};
    explicit CreateClipNode(luma_node* node) : ActionNode(node, kind) {}

    void build(luma_ui* ui) override
    {
        status_line(ui, false);
        // The checkbox value is read on every page build; the event handler captures it by value.
        delay_ = lui_checkbox(ui, "delay", tr("CreateClipNode.DelayField"), false);
    }

    void on_event(luma_event* event) override
    {
        if (linked()) {
            // delay_ is captured at event time, so a later change to the checkbox does not affect
            // a request that is already waiting.
            when_known(event, [this, delay = delay_](luma_event*) {
                QUrlQuery query = broadcaster_query(false);
                query.addQueryItem(QStringLiteral("has_delay"), delay ? QStringLiteral("true") : QStringLiteral("false"));
                call({"POST", QStringLiteral("/helix/clips"), query, std::nullopt,
                      "Twitch: failed to create clip - %s"},
                     [this](const QByteArray& body) {
                         const QByteArray id = first_data(body).value(QLatin1String("id")).toString().toUtf8();
                         qInfo("Twitch: created clip %s", id.constData());
                         // The clip id is fired only after a successful reply. The incoming event
                         // has already been passed on below.
                         fire({{"twitch clip id", id}});
                     });
            });
        }
        // The event passes on at once, whether or not a request is sent.
        to_parent(event);
    }

private:
    bool delay_ = false;
};

class StartCommercialNode : public ActionNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.twitch.startcommercial",
                                          "StartCommercialNode.Name", Category::actions};
    explicit StartCommercialNode(luma_node* node) : ActionNode(node, kind) {}

    void name(char* buffer) override
    {
        luma_tr* text = luma::sdk::tr_arg("StartCommercialNode.Name.%1");
        // The pluralised length fills %1; the first build starts from 30.
        luma_tr_int_plural(text, length_);
        luma_tr_end_str(text, buffer);
    }

    void build(luma_ui* ui) override
    {
        status_line(ui, false);
        static constexpr std::array<int32_t, 6> lengths{30, 60, 90, 120, 150, 180};
        // texts owns the translated strings, so the pointers in options stay valid until
        // lui_select returns.
        std::array<QByteArray, 6> texts;
        std::array<const char*, 6> options{};
        for (size_t i = 0; i < lengths.size(); ++i) {
            luma_tr* text = luma::sdk::tr_arg("StartCommercialNode.Length.%1");
            luma_tr_int_plural(text, lengths[i]);
            char* made = luma_tr_end(text);
            texts[i] = made;
            luma_string_destroy(made);
            options[i] = texts[i].constData();
        }
        // lui_select returns the chosen entry from lengths, for example 90 for the third option.
        length_ = lui_select(ui, "length", tr("StartCommercialNode.LengthField"), options.data(),
                             lengths.data(), qint64(lengths.size()), length_);
        refresh_name();
    }

    void on_event(luma_event* event) override
    {
        if (linked()) {
            // length_ is captured by value, so the request uses the length chosen when the event
            // arrived.
            when_known(event, [this, length = length_](luma_event*) {
                call({"POST", QStringLiteral("/helix/channels/commercial"), {},
                      QJsonObject{{QStringLiteral("broadcaster_id"), QString::fromUtf8(broadcaster())},
                                  {QStringLiteral("length"), length}},
                      "Twitch: failed to start commercial - %s"});
            });
        }
        to_parent(event);
    }

private:
    int32_t length_ = 30;
};

class RestrictChatNode : public ActionNode {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.twitch.restrictchat", "RestrictChatNode.Name",
                                          Category::actions};
    explicit RestrictChatNode(luma_node* node) : ActionNode(node, kind) {}

    void name(char* buffer) override
    {
        // The name lists the modes that change: "RestrictChatNode.Name.%1" … ".%1.%2.%3.%4.%5".
        QByteArray key = "RestrictChatNode.Name";
        QByteArrayList args;
        for (size_t i = 0; i < modes.size(); ++i) {
            if (choices_[i] == dont_change)
                continue;
            key += ".%" + QByteArray::number(args.size() + 1);
            args.append(tr(choices_[i] == turn_on ? modes[i].on_key : modes[i].off_key));
        }
        luma_tr* text = luma::sdk::tr_arg(key.constData());
        for (const QByteArray& arg : args)
            luma_tr_str(text, arg.constData());
        luma_tr_end_str(text, buffer);
    }

    void build(luma_ui* ui) override
    {
        status_line(ui, false);
        // The option order matches the Choice values 0, 1 and 2, because the select has no value
        // array.
        const std::array<const char*, 3> options{tr("RestrictChatNode.DontChange"),
                                                 tr("RestrictChatNode.TurnOn"),
                                                 tr("RestrictChatNode.TurnOff")};
        for (size_t i = 0; i < modes.size(); ++i)
            choices_[i] = lui_select(ui, modes[i].key, tr(modes[i].label), options.data(), nullptr,
                                     3, dont_change);
        refresh_name();
    }

    void on_event(luma_event* event) override
    {
        if (linked()) {
            QJsonObject body;
            // Only modes that change go into the body, each as a boolean. With every mode left
            // unchanged, the body is an empty object.
            for (size_t i = 0; i < modes.size(); ++i)
                if (choices_[i] != dont_change)
                    body.insert(QString::fromLatin1(modes[i].field), choices_[i] == turn_on);
            when_known(event, [this, body](luma_event*) {
                call({"PATCH", QStringLiteral("/helix/chat/settings"), broadcaster_query(true), body,
                      "Twitch: failed to update chat settings - %s"});
            });
        }
        to_parent(event);
    }

private:
    // dont_change is 0, so the zero-initialised choices_ leave every mode unchanged.
    enum Choice { dont_change = 0, turn_on = 1, turn_off = 2 };
    struct Mode {
        const char* key;
        const char* label;
        // This is the JSON field sent in the chat settings body.
        const char* field;
        const char* on_key;
        const char* off_key;
    };
    static constexpr std::array<Mode, 5> modes{{
        {"emote", "RestrictChatNode.EmoteOnlyField", "emote_mode", "RestrictChatNode.EmoteOnlyOn", "RestrictChatNode.EmoteOnlyOff"},
        {"followers", "RestrictChatNode.FollowersOnlyField", "follower_mode", "RestrictChatNode.FollowersOnlyOn", "RestrictChatNode.FollowersOnlyOff"},
        {"subscribers", "RestrictChatNode.SubscribersOnlyField", "subscriber_mode", "RestrictChatNode.SubscribersOnlyOn", "RestrictChatNode.SubscribersOnlyOff"},
        {"slowmode", "RestrictChatNode.SlowModeField", "slow_mode", "RestrictChatNode.SlowModeOn", "RestrictChatNode.SlowModeOff"},
        {"uniquemode", "RestrictChatNode.UniqueModeField", "unique_chat_mode", "RestrictChatNode.UniqueModeOn", "RestrictChatNode.UniqueModeOff"},
    }};
    std::array<int32_t, 5> choices_{};
};

void register_action_kinds(luma::sdk::KindRegistrar& kinds)
{
    // Each RowKind instantiation registers one row as its own kind; the three classes with their
    // own fields are added directly.
    kinds.add<RowKind<chat_say, TextActionNode>>();
    kinds.add<RowKind<chat_announce, TextActionNode>>();
    kinds.add<RowKind<whisper, TextActionNode>>();
    kinds.add<CreateClipNode>();
    kinds.add<RowKind<create_stream_marker, TextActionNode>>();
    kinds.add<RowKind<get_stream_title, TextActionNode>>();
    kinds.add<RowKind<set_stream_title, TextActionNode>>();
    kinds.add<StartCommercialNode>();
    kinds.add<RowKind<raid_channel, TextActionNode>>();
    kinds.add<RowKind<cancel_raid, TextActionNode>>();
    kinds.add<RestrictChatNode>();
    kinds.add<RowKind<ban_viewer, TextActionNode>>();
    kinds.add<RowKind<unban_viewer, TextActionNode>>();
    kinds.add<RowKind<timeout_viewer, TextActionNode>>();
    kinds.add<RowKind<untimeout_viewer, TextActionNode>>();
    kinds.add<RowKind<mod_viewer, TextActionNode>>();
    kinds.add<RowKind<unmod_viewer, TextActionNode>>();
    kinds.add<RowKind<vip_viewer, TextActionNode>>();
    kinds.add<RowKind<unvip_viewer, TextActionNode>>();
    kinds.add<RowKind<delete_message, TextActionNode>>();
    kinds.add<RowKind<clear_chat, TextActionNode>>();
}

} // namespace twitch
