/*
 * Builds the EventSubClient that the SDK's client factory hands out, from the auth, user and
 * service source kept here.
 */
#include "eventsub_client_factory.h"

namespace twitch {

EventSubClientFactory::EventSubClientFactory(luma::plugins::Auth& auth, User& user,
                                             EventSubClient::ServiceSource service)
    : auth_(auth), user_(user), service_(std::move(service))
{
}

std::unique_ptr<EventSubClient> EventSubClientFactory::make_client()
{
    return std::make_unique<EventSubClient>(auth_, user_, service_);
}

} // namespace twitch
