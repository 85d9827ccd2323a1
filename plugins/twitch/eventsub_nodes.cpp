/*
 * Defines each EventSub source kind as a constant row: its kind, up to three phases that each pair
 * a subscription type with the function reading its keys, and an example event. EventSubSource
 * drives them all. It wants its phase's type from the shared client, fires the keys of each
 * matching notification, and builds a page with status, troubles, a phase select and a Test
 * button. The redemption kind adds a reward filter and select; the others are plain instances of
 * one template over their row.
 */
#include "eventsub_nodes.h"

#include "eventsub_keys.h"
#include "plugin_state.h"
#include "twitch_node.h"

#include <QJsonDocument>
#include <QTimer>

namespace twitch {

namespace {

using luma::sdk::Category;
using luma::sdk::tr;

constexpr char phase_key[] = "phase";

// For stream online and offline, whose events carry no keys.
EventKeys no_keys(const QJsonObject&)
{
    return {};
}

// Only the first phase_count entries of phases are read, so each row's count must match the phases
// filled in; the entries after it stay null.
constexpr EventSubRow on_reward_redeemed{
    {"io.ostrand.twitch.onrewardredeemed", "OnRewardRedeemedNode.Name", Category::sources},
    {{{nullptr, "channel.channel_points_custom_reward_redemption.add", redemption_keys}}},
    1,
    R"({"id":"example-redemption","user_id":"1002","user_login":"getostrand","user_name":"GetOstrand",
        "user_input":"Play the song again","reward":{"id":"example-reward","title":"Hydrate","cost":500}})"};

constexpr EventSubRow on_follow{
    {"io.ostrand.twitch.onfollow", "OnFollowNode.Name", Category::sources},
    {{{nullptr, "channel.follow", follow_keys}}},
    1,
    R"({"user_id":"1002","user_login":"getostrand","user_name":"GetOstrand"})"};

constexpr EventSubRow on_hype_train{
    {"io.ostrand.twitch.onhypetrain", "OnHypeTrainNode.Name", Category::sources},
    {{{"OnHypeTrainNode.Begins", "channel.hype_train.begin",
       [](const QJsonObject& event) { return hype_train_keys(event, false); }},
      {"OnHypeTrainNode.Progresses", "channel.hype_train.progress",
       [](const QJsonObject& event) { return hype_train_keys(event, false); }},
      {"OnHypeTrainNode.Ends", "channel.hype_train.end",
       [](const QJsonObject& event) { return hype_train_keys(event, true); }}}},
    3,
    R"({"level":2,"total":1500,"goal":1800})"};

constexpr EventSubRow on_poll{
    {"io.ostrand.twitch.onpoll", "OnPollNode.Name", Category::sources},
    {{{"OnPollNode.Begins", "channel.poll.begin", [](const QJsonObject& event) { return poll_keys(event, false); }},
      {"OnPollNode.Ends", "channel.poll.end", [](const QJsonObject& event) { return poll_keys(event, true); }}}},
    2,
    R"({"title":"Which level next?","choices":[{"title":"Lava"},{"title":"Ice"}]})"};

constexpr EventSubRow on_prediction{
    {"io.ostrand.twitch.onprediction", "OnPredictionNode.Name", Category::sources},
    {{{"OnPredictionNode.Begins", "channel.prediction.begin", prediction_keys},
      {"OnPredictionNode.Locks", "channel.prediction.lock", prediction_keys},
      {"OnPredictionNode.Ends", "channel.prediction.end", prediction_keys}}},
    3,
    R"({"title":"Will the boss fall?","outcomes":[{"id":"o1","title":"Yes"},{"id":"o2","title":"No"}]})"};

constexpr EventSubRow on_stream_online{
    {"io.ostrand.twitch.onstreamonline", "OnStreamOnlineNode.Name", Category::sources},
    {{{nullptr, "stream.online", no_keys}}},
    1,
    "{}"};

constexpr EventSubRow on_stream_offline{
    {"io.ostrand.twitch.onstreamoffline", "OnStreamOfflineNode.Name", Category::sources},
    {{{nullptr, "stream.offline", no_keys}}},
    1,
    "{}"};

constexpr EventSubRow on_ad_break{
    {"io.ostrand.twitch.onadbreak", "OnAdBreakNode.Name", Category::sources},
    {{{nullptr, "channel.ad_break.begin", ad_break_keys}}},
    1,
    R"({"duration_seconds":60,"is_automatic":true})"};

constexpr EventSubRow on_shoutout_received{
    {"io.ostrand.twitch.onshoutoutreceived", "OnShoutoutReceivedNode.Name", Category::sources},
    {{{nullptr, "channel.shoutout.receive", shoutout_keys}}},
    1,
    R"({"from_broadcaster_user_id":"1002","from_broadcaster_user_login":"getostrand",
        "from_broadcaster_user_name":"GetOstrand","viewer_count":120})"};

// If an example string did not parse, fromJson would give an empty object, and the keys would come
// out with empty values.
QJsonObject example_of(const EventSubRow& row)
{
    return QJsonDocument::fromJson(row.example).object();
}

// The row is a template argument, so each kind is a distinct type with its own static kind for the
// registrar, while all share EventSubSource's behavior.
template <const EventSubRow& row>
class EventSubKind : public EventSubSource {
public:
    static constexpr const luma::sdk::Kind& kind = row.kind;
    explicit EventSubKind(luma_node* node) : EventSubSource(node, row) {}
};

// The redemption source: for any reward, or for the one chosen on its page from the
// channel's rewards. The reward is stored by id, with its title for the page and the name
// while the list is not known.
class OnRewardRedeemed : public EventSubSource {
public:
    static constexpr const luma::sdk::Kind& kind = on_reward_redeemed.kind;

    // The page refreshes whenever the channel's reward list changes, so a newly fetched list shows
    // up in the select.
    explicit OnRewardRedeemed(luma_node* node) : EventSubSource(node, on_reward_redeemed)
    {
        QObject::connect(&plugin().rewards, &ChannelRewards::changed, receiver(), [this] { refresh_page(); });
    }

    // With a reward chosen, the name carries its stored title through the translated pattern; with
    // any reward, it is the kind's plain name.
    void name(char* buffer) override
    {
        if (id_.isEmpty()) {
            Node::name(buffer);
            return;
        }
        luma_tr* text = luma::sdk::tr_arg("OnRewardRedeemedNode.Name.%1");
        luma_tr_str(text, title_.constData());
        luma_tr_end_str(text, buffer);
    }

    void load(luma_store* store) override
    {
        // The base reads the phase first. The reward id and title are taken only when stored;
        // otherwise they stay empty, which means any reward.
        EventSubSource::load(store);
        if (luma_store_has_string(store, id_key))
            id_ = luma_store_get_string(store, id_key);
        if (luma_store_has_string(store, title_key))
            title_ = luma_store_get_string(store, title_key);
    }

    void save(luma_store* store) override
    {
        luma_store_set_string(store, id_key, id_.constData());
        luma_store_set_string(store, title_key, title_.constData());
    }

protected:
    // With no reward chosen, every redemption passes; otherwise only one whose reward.id equals
    // the stored id passes.
    bool accepts(const QJsonObject& event) const override
    {
        return id_.isEmpty() ||
               event.value(QLatin1String("reward")).toObject().value(QLatin1String("id")).toString().toUtf8() == id_;
    }

    void build_choice(luma_ui* ui) override
    {
        // A refresh of the list is asked for on each build; when the list changes, the connection
        // made in the constructor brings the page back here with the new rewards.
        plugin().rewards.refresh();
        // The stored reward stays offered while the list does not have it (offline, say).
        QList<Reward> offered{{{}, tr("OnRewardRedeemedNode.AnyReward")}};
        // The offered order is "any reward" (empty id, value 0), then the stored reward, then the
        // list without it, so the stored id appears once.
        if (!id_.isEmpty())
            offered.append({id_, title_});
        for (const Reward& reward : plugin().rewards.rewards())
            if (reward.id != id_)
                offered.append(reward);
        QList<const char*> labels;
        QList<int32_t> values;
        for (const Reward& reward : offered) {
            labels << reward.title.constData();
            values << value_of(reward.id);
        }
        // The select shows value_of(id_) as the current value and returns the value chosen.
        const int32_t chosen = lui_select(ui, choice_key, tr("OnRewardRedeemedNode.RewardField"), labels.data(),
                                          values.data(), labels.size(), value_of(id_));
        // Maps the returned value back to a reward; picking the current one changes nothing.
        // Choosing "any reward" clears both id and title, and each change renames the node.
        for (const Reward& reward : offered) {
            if (value_of(reward.id) != chosen || reward.id == id_)
                continue;
            id_ = reward.id;
            title_ = reward.id.isEmpty() ? QByteArray() : reward.title;
            refresh_name();
        }
    }

private:
    static constexpr char id_key[] = "reward id";
    static constexpr char title_key[] = "reward title";
    static constexpr char choice_key[] = "reward";

    // The select stores a number: one that stays the same for a reward id across runs and
    // Qt versions (FNV-1a), never 0, which is "any reward".
    static int32_t value_of(const QByteArray& id)
    {
        // The empty id stands for any reward, so it alone maps to 0.
        if (id.isEmpty())
            return 0;
        quint32 hash = 2166136261u;
        for (const char c : id)
            hash = (hash ^ quint8(c)) * 16777619u;
        // The mask keeps the value non-negative in 31 bits, and the set low bit makes it odd, so
        // no non-empty id can give 0.
        return int32_t(hash & 0x7fffffff) | 1;
    }

    QByteArray id_;
    QByteArray title_;
};

} // namespace

// Every connection hangs on receiver_, so Qt drops them all when the node goes. A notification
// fires only when its type is the current phase's type and accepts passes; the keys come from that
// phase's reader.
EventSubSource::EventSubSource(luma_node* node, const EventSubRow& row)
    : Node(node, row.kind), row_(row), client_(plugin().eventsub)
{
    const auto refresh = [this] { refresh_page(); };
    QObject::connect(&plugin().auth, &luma::plugins::Auth::state_changed, &receiver_, refresh);
    QObject::connect(&client(), &EventSubClient::state_changed, &receiver_, refresh);
    QObject::connect(&client(), &EventSubClient::troubles_changed, &receiver_, refresh);
    QObject::connect(&client(), &EventSubClient::notified, &receiver_,
                     [this](const QByteArray& type, const QJsonObject& event) {
                         if (type == phase().type && accepts(event))
                             fire(phase().keys(event));
                     });
    // Once the stored phase is read (load and the page come in this pass), its type is wanted.
    QTimer::singleShot(0, &receiver_, [this] { set_phase(phase_); });
}

// Gives back the type wanted in set_phase, balancing that want.
EventSubSource::~EventSubSource()
{
    if (wanting_)
        client().unwant(phase().type);
}

// Keeps at most one want per node. An out-of-range phase, or the phase already wanted, changes
// nothing; otherwise the old type is unwanted before the new one is wanted. The first call,
// deferred from the constructor, finds wanting_ false, so it wants the loaded phase even though
// phase_ already holds it.
void EventSubSource::set_phase(int phase)
{
    if (phase < 0 || phase >= row_.phase_count || (wanting_ && phase == phase_))
        return;
    if (wanting_)
        client().unwant(this->phase().type);
    phase_ = phase;
    wanting_ = true;
    client().want(this->phase().type);
}

void EventSubSource::load(luma_store* store)
{
    // A stored phase is clamped into range, so 5 on a three-phase kind becomes 2. No want is made
    // here; the deferred set_phase makes it.
    if (luma_store_has_int(store, phase_key))
        phase_ = qBound(0, int(luma_store_get_int(store, phase_key)), row_.phase_count - 1);
}

void EventSubSource::build(luma_ui* ui)
{
    // The link status comes first; when it gives nothing but the client is not connected, the page
    // says it is connecting.
    const char* status = link_status_key();
    if (!status && client().state() != EventSubClient::Connected)
        status = "Twitch.Connecting";
    if (status)
        lui_label(ui, nullptr, tr(status));
    // Only troubles for the current phase's type are shown, one line each.
    for (const auto& [type, trouble] : client().troubles()) {
        if (type != phase().type)
            continue;
        char text[256];
        luma_tr* line = luma::sdk::tr_arg("Twitch.SubscriptionTrouble.%1");
        luma_tr_str(line, trouble.constData());
        luma_tr_end_str(line, text);
        lui_label(ui, nullptr, text);
    }
    build_choice(ui);
    // The phase select appears only for kinds with more than one phase. Its result goes through
    // set_phase, which ignores a repeat of the current phase.
    if (row_.phase_count > 1) {
        QList<const char*> labels;
        for (int i = 0; i < row_.phase_count; ++i)
            labels << tr(row_.phases[size_t(i)].label_key);
        set_phase(lui_select(ui, phase_key, tr("EventSub.PhaseField"), labels.data(), nullptr, labels.size(), 0));
    }
    // The example and the Test button always use the first phase's reader, because the row's
    // example is an event of that phase, whatever phase is selected.
    const EventKeys example = row_.phases[0].keys(example_of(row_));
    if (lui_button(ui, nullptr, tr("Test")))
        fire(example);
    lui_start_group(ui, tr("ExampleProperties"));
    for (const auto& [key, value] : example)
        lui_label(ui, key, value.constData());
    lui_end_group(ui);
}

// The redemption kind is its own class; the other eight are the template over their rows.
void register_eventsub_kinds(luma::sdk::KindRegistrar& kinds)
{
    kinds.add<OnRewardRedeemed>();
    kinds.add<EventSubKind<on_follow>>();
    kinds.add<EventSubKind<on_hype_train>>();
    kinds.add<EventSubKind<on_poll>>();
    kinds.add<EventSubKind<on_prediction>>();
    kinds.add<EventSubKind<on_stream_online>>();
    kinds.add<EventSubKind<on_stream_offline>>();
    kinds.add<EventSubKind<on_ad_break>>();
    kinds.add<EventSubKind<on_shoutout_received>>();
}

} // namespace twitch
