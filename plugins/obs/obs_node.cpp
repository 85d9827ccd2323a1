#include "obs_node.h"

#include "connection_text.h"
#include "plugin_state.h"

namespace obs {

using luma::sdk::tr;

ObsNode::ObsNode(luma_node* node, const luma::sdk::Kind& kind)
    : Node(node, kind), client_(luma::sdk::state<PluginState>().clients)
{
    const auto refresh = [this] {
        refresh_page();
        refresh_name();
    };
    ObsModel* obs = &model();
    QObject::connect(obs, &ObsModel::scenes_changed, &receiver_, refresh);
    QObject::connect(obs, &ObsModel::scene_items_changed, &receiver_, refresh);
    QObject::connect(obs, &ObsModel::sources_changed, &receiver_, refresh);
    QObject::connect(&client(), &SocketClient::state_changed, &receiver_, refresh);
    QObject::connect(&client(), &SocketClient::closed_by_obs_changed, &receiver_, refresh);
    QObject::connect(&client(), &SocketClient::failure_changed, &receiver_, refresh);
}

void ObsNode::status_line(luma_ui* ui) const
{
    switch (client().state()) {
    case SocketClient::NoUrl:
        lui_label(ui, nullptr, tr("Status.NoUrl"));
        break;
    case SocketClient::Connecting: {
        const QByteArray unreachable = unreachable_line(client());
        lui_label(ui, nullptr, unreachable.isEmpty() ? tr("Status.SocketConnecting") : unreachable.constData());
        break;
    }
    case SocketClient::NeedsPassword:
    case SocketClient::Identifying:
        lui_label(ui, nullptr, tr("Status.NeedsAuthentication"));
        break;
    default:
        break;
    }
    if (client().is_closed_by_obs())
        lui_label(ui, nullptr, tr("Status.ClosedByObs"));
}

void ObsNode::write_name(char* buffer, const char* key, std::initializer_list<QByteArray> args)
{
    luma_tr* text = luma::sdk::tr_arg(key);
    for (const QByteArray& arg : args)
        luma_tr_str(text, arg.constData());
    luma_tr_end_str(text, buffer);
}

} // namespace obs
