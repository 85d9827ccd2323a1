/*
 * Gives each OBS node its handle on the shared client and keeps its page and name in step with it.
 * The constructor connects model and client signals to refresh_page and refresh_name with
 * receiver_ as context, so those connections end with the node. status_line and write_name serve
 * the kinds' pages and names.
 */
#include "obs_node.h"

#include "connection_text.h"
#include "plugin_state.h"

namespace obs {

using luma::sdk::tr;

namespace {

// The status line's text for a connection state; none once OBS answers requests.
const char* status_text(int state)
{
    // NeedsPassword and Identifying share one text; any state not listed gives none.
    switch (state) {
    case SocketClient::NoUrl: return "Status.NoUrl";
    case SocketClient::Connecting: return "Status.SocketConnecting";
    case SocketClient::NeedsPassword:
    case SocketClient::Identifying: return "Status.NeedsAuthentication";
    case SocketClient::InvalidUrl: return "Status.InvalidUrl";
    case SocketClient::UnsupportedProtocol: return "Status.UnsupportedProtocol";
    default: return nullptr;
    }
}

} // namespace

ObsNode::ObsNode(luma_node* node, const luma::sdk::Kind& kind)
    : Node(node, kind), client_(luma::sdk::state<PluginState>().clients)
{
    const auto refresh = [this] {
        refresh_page();
        refresh_name();
    };
    ObsModel* obs = &model();
    // receiver_ as context ties each connection's life to this node's.
    QObject::connect(obs, &ObsModel::scenes_changed, &receiver_, refresh);
    QObject::connect(obs, &ObsModel::scene_items_changed, &receiver_, refresh);
    QObject::connect(obs, &ObsModel::sources_changed, &receiver_, refresh);
    QObject::connect(&client(), &SocketClient::state_changed, &receiver_, refresh);
    QObject::connect(&client(), &SocketClient::closed_by_obs_changed, &receiver_, refresh);
    QObject::connect(&client(), &SocketClient::failure_changed, &receiver_, refresh);
}

void ObsNode::status_line(luma_ui* ui) const
{
    // The unreachable line, which has text only while connecting after a failure, replaces the
    // state's own text; the closed-by-OBS line is added independently of both.
    const QByteArray unreachable = unreachable_line(client());
    if (!unreachable.isEmpty())
        lui_label(ui, nullptr, unreachable.constData());
    else if (const char* key = status_text(client().state()))
        lui_label(ui, nullptr, tr(key));
    if (client().is_closed_by_obs())
        lui_label(ui, nullptr, tr("Status.ClosedByObs"));
}

void ObsNode::write_name(char* buffer, const char* key, std::initializer_list<QByteArray> args)
{
    // Each argument fills the next placeholder of key in order.
    luma_tr* text = luma::sdk::tr_arg(key);
    for (const QByteArray& arg : args)
        luma_tr_str(text, arg.constData());
    luma_tr_end_str(text, buffer);
}

} // namespace obs
