/*
 * Gives each Twitch node the shared chat client and redraws its page when the account link or the
 * chat connection changes. Both connections use receiver_ as their context, so Qt ends them when
 * it goes.
 */
#include "twitch_node.h"

#include "plugin_state.h"

namespace twitch {

TwitchNode::TwitchNode(luma_node* node, const luma::sdk::Kind& kind)
    : Node(node, kind), client_(plugin().clients)
{
    const auto refresh = [this] { refresh_page(); };
    QObject::connect(&plugin().auth, &luma::plugins::Auth::state_changed, &receiver_, refresh);
    QObject::connect(client_.client(), &TwitchClient::state_changed, &receiver_, refresh);
}

const char* link_status_key()
{
    switch (plugin().auth.state()) {
    case luma::plugins::Auth::NotLinked: return "Twitch.ConnectAccount";
    case luma::plugins::Auth::ConnectionError: return "Twitch.ConnectError";
    case luma::plugins::Auth::Connecting: return "Twitch.Connecting";
    default: return nullptr;
    }
}

void TwitchNode::status_line(luma_ui* ui, bool chat) const
{
    // The link state comes first; only once linked does a chat node show the connection.
    // Disconnected gives SocketError, any state short of Ready gives Connecting, and Ready shows
    // nothing.
    const char* key = link_status_key();
    if (!key && chat && client().state() == IrcClient::Disconnected)
        key = "Twitch.SocketError";
    else if (!key && chat && client().state() != IrcClient::Ready)
        key = "Twitch.Connecting";
    if (key)
        lui_label(ui, nullptr, luma::sdk::tr(key));
}

void TwitchNode::write_name(char* buffer, const char* key, std::initializer_list<QByteArray> args)
{
    luma_tr* text = luma::sdk::tr_arg(key);
    for (const QByteArray& arg : args)
        luma_tr_str(text, arg.constData());
    luma_tr_end_str(text, buffer);
}

} // namespace twitch
