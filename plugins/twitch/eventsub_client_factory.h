// twitch::EventSubClientFactory: the one EventSubClient of the linked account, shared by every
// EventSub source node (the SDK's client factory). Main thread. Signals: client_state_changed
// after the client is made and after it goes.
#pragma once

#include "eventsub_client.h"

#include "sdk/client_factory.h"

namespace twitch {

class EventSubClientFactory : public luma::sdk::ClientFactory<EventSubClient> {
public:
    EventSubClientFactory(luma::plugins::Auth& auth, User& user, EventSubClient::ServiceSource service);

protected:
    std::unique_ptr<EventSubClient> make_client() override;

private:
    luma::plugins::Auth& auth_;
    User& user_;
    EventSubClient::ServiceSource service_;
};

} // namespace twitch
