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

void TwitchNode::status_line(luma_ui* ui, bool chat) const
{
    const char* key = nullptr;
    switch (plugin().auth.state()) {
    case luma::plugins::Auth::NotLinked: key = "Twitch.ConnectAccount"; break;
    case luma::plugins::Auth::ConnectionError: key = "Twitch.ConnectError"; break;
    case luma::plugins::Auth::Connecting: key = "Twitch.Connecting"; break;
    default:
        if (chat && client().state() == IrcClient::Disconnected)
            key = "Twitch.SocketError";
        else if (chat && client().state() != IrcClient::Ready)
            key = "Twitch.Connecting";
    }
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
