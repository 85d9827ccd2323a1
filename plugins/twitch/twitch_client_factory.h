// twitch::TwitchClientFactory: the one TwitchClient that every Twitch node shares (the SDK's
// client factory). Main thread. Holds the login and password a new client is given and hands
// changes of the linked account to a live client. Signals: client_state_changed after the
// client is made and after it goes.
#pragma once

#include "twitch_client.h"

#include "sdk/client_factory.h"

#include <functional>

namespace twitch {

class TwitchClientFactory : public luma::sdk::ClientFactory<TwitchClient> {
public:
    // Where a new client connects, asked each time one is made, so that a changed preference
    // holds from the next client on.
    using ServiceSource = std::function<ChatService()>;

    explicit TwitchClientFactory(ServiceSource service = [] { return ChatService(); },
                                 IrcClientOptions options = {});

    // The linked account's login (kept in lower case) and access token; an empty login
    // leaves the client without a connection.
    void set_account(QByteArrayView login, QByteArrayView access_token);

protected:
    std::unique_ptr<TwitchClient> make_client() override;

private:
    ServiceSource service_;
    IrcClientOptions options_;
    QByteArray login_;
    QByteArray password_;
};

} // namespace twitch
