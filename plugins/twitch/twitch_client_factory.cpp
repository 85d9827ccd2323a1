/*
 * Holds the linked account so that each new TwitchClient starts with it, and passes changes on to
 * a client that already exists. The chat service is asked anew for each client.
 */
#include "twitch_client_factory.h"

namespace twitch {

TwitchClientFactory::TwitchClientFactory(ServiceSource service, IrcClientOptions options)
    : service_(std::move(service)), options_(std::move(options))
{
}

void TwitchClientFactory::set_account(QByteArrayView login, QByteArrayView access_token)
{
    login_ = login.toByteArray().toLower();
    // An empty token leaves the password empty rather than "oauth:".
    password_ = access_token.isEmpty() ? QByteArray() : "oauth:" + access_token.toByteArray();
    if (TwitchClient* live = client())
        live->set_credentials(login_, password_);
}

std::unique_ptr<TwitchClient> TwitchClientFactory::make_client()
{
    auto made = std::make_unique<TwitchClient>(service_(), options_);
    made->set_credentials(login_, password_);
    return made;
}

} // namespace twitch
