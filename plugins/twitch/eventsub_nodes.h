// The Twitch source node kinds fed by EventSub: one per kind of channel event, some with a
// select of the event's phase (a hype train begins, progresses or ends), each firing an event
// with its keys into its children; the page lists the keys with an example and has a "Test"
// button that fires it. A node wants its phase's subscription type from the shared
// EventSub client while it lives. Main thread.
#pragma once

#include "eventsub_client_factory.h"
#include "source_events.h"

#include "sdk/node_kind.h"

#include <QJsonObject>
#include <QObject>

#include <array>

namespace twitch {

struct EventSubPhase {
    const char* label_key; // the phase in the select; null for a kind with one phase
    const char* type;      // the subscription type
    EventKeys (*keys)(const QJsonObject& event);
};

struct EventSubRow {
    luma::sdk::Kind kind;
    std::array<EventSubPhase, 3> phases;
    int phase_count;
    // The example event (of the first phase), as Twitch sends it.
    const char* example;
};

class EventSubSource : public luma::sdk::Node {
public:
    EventSubSource(luma_node* node, const EventSubRow& row);
    ~EventSubSource() override;

    void build(luma_ui* ui) override;
    void load(luma_store* store) override;

protected:
    // Whether this node fires for an event of its type; all do by default.
    virtual bool accepts(const QJsonObject& event) const { (void)event; return true; }
    // The page's fields between the status line and the phase.
    virtual void build_choice(luma_ui* ui) { (void)ui; }
    QObject* receiver() { return &receiver_; }
    EventSubClient& client() const { return *client_.client(); }

private:
    void set_phase(int phase);
    const EventSubPhase& phase() const { return row_.phases[size_t(phase_)]; }

    const EventSubRow& row_;
    luma::sdk::ClientHandle<EventSubClientFactory> client_;
    int phase_ = 0;
    bool wanting_ = false;
    QObject receiver_;
};

void register_eventsub_kinds(luma::sdk::KindRegistrar& kinds);

} // namespace twitch
