// The Twitch source node kinds: one per kind of chat event, each firing an event with its
// keys into its children, and a page with a "Test" button that fires the kind's example.
// Main thread.
#pragma once

#include "source_events.h"
#include "twitch_node.h"

#include <functional>

namespace twitch {

using Fire = std::function<void(const EventKeys&)>;

struct SourceRow {
    luma::sdk::Kind kind;
    // Connects the client's signal so that each event it carries reaches fire.
    void (*listen)(TwitchClient& client, QObject* receiver, const Fire& fire);
    // The example event's keys.
    EventKeys (*example)();
    // Twitch no longer sends the event (hosting ended in October 2022); the kind stays so
    // projects load, and its page says so.
    bool no_longer_sent = false;
    // The page offers "Include shared chat": partner channels' messages in Shared Chat.
    bool shared_chat = false;
};

class SourceNode : public TwitchNode {
public:
    SourceNode(luma_node* node, const SourceRow& row);

    void build(luma_ui* ui) override;

private:
    const SourceRow& row_;
    bool include_shared_ = false;
};

void register_source_kinds(luma::sdk::KindRegistrar& kinds);

} // namespace twitch
