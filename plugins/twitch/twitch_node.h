// TwitchNode: what every Twitch node kind shares: a share of the plugin's chat client, a page
// that follows the account link and the chat connection, and the status line that opens it.
// Main thread.
#pragma once

#include "twitch_client_factory.h"

#include "sdk/node_kind.h"

#include <QObject>

#include <initializer_list>

namespace twitch {

// The page line for the account link's state: a translation key, or null once linked.
const char* link_status_key();

class TwitchNode : public luma::sdk::Node {
public:
    TwitchNode(luma_node* node, const luma::sdk::Kind& kind);

protected:
    TwitchClient& client() const { return *client_.client(); }
    // The account link's state; for chat nodes (chat true) also the chat connection's.
    void status_line(luma_ui* ui, bool chat) const;
    // Writes the translation of key with these arguments into a name buffer.
    static void write_name(char* buffer, const char* key, std::initializer_list<QByteArray> args);
    // Ends the connections with the node.
    QObject* receiver() { return &receiver_; }

private:
    luma::sdk::ClientHandle<TwitchClientFactory> client_;
    QObject receiver_;
};

} // namespace twitch
