// The OBS plugin's preferences: the URL of OBS's websocket server and, when OBS asks for
// one, its password. The page follows the shared client: it is rebuilt when a client comes
// or goes and whenever its connection changes. While an address is set the page keeps the
// client itself, so a user can try the address before building racks.
#include "connection_text.h"
#include "plugin_state.h"

namespace {

using luma::sdk::tr;

obs::PluginState& plugin_state()
{
    return luma::sdk::state<obs::PluginState>();
}

obs::SocketClientFactory& clients()
{
    return plugin_state().clients;
}

void rebuild_page()
{
    luma_plugin_invalidate_preferences(luma::sdk::handle());
}

// OBS refused the password: the page's copy goes too, or confirming the preferences (which
// saving them does first) would hand it back and save it.
void forget_password()
{
    luma_store_set_string(luma_plugin_preferences_store(luma::sdk::handle()), "password", "");
}

const char* state_text(int state)
{
    switch (state) {
    case obs::SocketClient::NoUrl: return "ObsPrefs.NoUrl";
    case obs::SocketClient::Connecting: return "ObsPrefs.SocketConnecting";
    case obs::SocketClient::NeedsPassword:
    case obs::SocketClient::Identifying: return "ObsPrefs.NeedsAuthentication";
    case obs::SocketClient::InvalidUrl: return "ObsPrefs.InvalidUrl";
    case obs::SocketClient::UnsupportedProtocol: return "ObsPrefs.UnsupportedProtocol";
    default: return "ObsPrefs.SocketConnected";
    }
}

// The status bar's OBS indicator, from the shared client. Without a node that uses OBS it
// shows only a working connection: a user without OBS is not warned every start.
void report_status()
{
    const obs::SocketClient* client = clients().client();
    const bool nodes_use_it = clients().use_count() > (plugin_state().address_user ? 1 : 0);
    int state = LUMA_SERVICE_CONNECTING;
    QByteArray reason;
    if (!client || (!nodes_use_it && client->state() != obs::SocketClient::Identified)) {
        state = LUMA_SERVICE_HIDDEN;
    } else if (client->is_closed_by_obs()) {
        state = LUMA_SERVICE_FAILED;
        reason = tr("ObsPrefs.ClosedByObs");
    } else {
        switch (client->state()) {
        case obs::SocketClient::NoUrl:
            state = LUMA_SERVICE_NOT_SET_UP;
            reason = tr("ObsPrefs.NoUrl");
            break;
        case obs::SocketClient::NeedsPassword:
        case obs::SocketClient::InvalidUrl:
        case obs::SocketClient::UnsupportedProtocol:
            state = LUMA_SERVICE_FAILED;
            reason = tr(state_text(client->state()));
            break;
        case obs::SocketClient::Identified:
            state = LUMA_SERVICE_CONNECTED;
            break;
        default:
            reason = obs::unreachable_line(*client);
            if (!reason.isEmpty())
                state = LUMA_SERVICE_FAILED;
            break;
        }
    }
    luma::sdk::report_service("obs", "Status.ServiceName", state, reason);
}

void client_changed()
{
    rebuild_page();
    report_status();
}

} // namespace

extern "C" LUMA_ENTRY void lplugin_postload()
{
    obs::SocketClientFactory& factory = clients();
    const auto follow_client = [&factory] {
        client_changed();
        if (obs::SocketClient* client = factory.client()) {
            QObject::connect(client, &obs::SocketClient::state_changed, &factory, client_changed);
            QObject::connect(client, &obs::SocketClient::closed_by_obs_changed, &factory, client_changed);
            QObject::connect(client, &obs::SocketClient::failure_changed, &factory, client_changed);
            QObject::connect(client, &obs::SocketClient::password_rejected, &factory, forget_password);
        }
    };
    QObject::connect(&factory, &obs::SocketClientFactory::client_state_changed, &factory, follow_client);
    // The stored address made a client before this point.
    follow_client();
}

extern "C" LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui)
{
    const obs::SocketClient* client = clients().client();
    const int state = client ? client->state() : obs::SocketClient::NoUrl;
    const QByteArray unreachable = client ? obs::unreachable_line(*client) : QByteArray();
    lui_label(ui, nullptr, unreachable.isEmpty() ? tr(state_text(state)) : unreachable.constData());
    if (client && client->is_closed_by_obs())
        lui_label(ui, nullptr, tr("ObsPrefs.ClosedByObs"));
    lui_text(ui, "url", tr("ObsPrefs.Url"), "localhost:4455");
    if (state == obs::SocketClient::NeedsPassword) {
        const QByteArray password = lui_text(ui, "password", tr("ObsPrefs.Password"), "");
        if (lui_button(ui, nullptr, tr("ObsPrefs.Submit")))
            clients().set_password(password);
    } else if (state == obs::SocketClient::Identifying) {
        lui_label(ui, nullptr, tr("ObsPrefs.Authenticating"));
    }
}

extern "C" LUMA_ENTRY void lplugin_confirm_preferences(luma_store* store)
{
    const QByteArray url = luma_store_get_string(store, "url");
    const QByteArray password = luma_store_get_string(store, "password");
    clients().set_url(url);
    clients().set_password(password);
    std::optional<luma::sdk::ClientHandle<obs::SocketClientFactory>>& user = plugin_state().address_user;
    if (url.isEmpty())
        user.reset();
    else if (!user)
        user.emplace(clients());
}

extern "C" LUMA_ENTRY void lplugin_migrate_save_preferences(luma_store* store)
{
    const obs::SocketClient* client = clients().client();
    // A password that an open server never asked for is not worth keeping on disk.
    if (client && client->state() == obs::SocketClient::Identified &&
        !client->is_authentication_required())
        return;
    luma_store_set_string(store, "password", clients().password().constData());
}
