// The OBS plugin's preferences: the URL of OBS's websocket server and, when OBS asks for
// one, its password. The page follows the shared client: it is rebuilt when a client comes
// or goes and whenever its connection changes.
#include "plugin_state.h"

namespace {

using luma::sdk::tr;

obs::SocketClientFactory& clients()
{
    return luma::sdk::state<obs::PluginState>().clients;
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

} // namespace

extern "C" LUMA_ENTRY void lplugin_postload()
{
    obs::SocketClientFactory& factory = clients();
    QObject::connect(&factory, &obs::SocketClientFactory::client_state_changed, &factory, [&factory] {
        rebuild_page();
        if (obs::SocketClient* client = factory.client()) {
            QObject::connect(client, &obs::SocketClient::state_changed, &factory, rebuild_page);
            QObject::connect(client, &obs::SocketClient::closed_by_obs_changed, &factory, rebuild_page);
            QObject::connect(client, &obs::SocketClient::password_rejected, &factory, forget_password);
        }
    });
}

extern "C" LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui)
{
    const obs::SocketClient* client = clients().client();
    const int state = client ? client->state() : obs::SocketClient::NoUrl;
    lui_label(ui, nullptr, tr(client ? state_text(state) : "ObsPrefs.NoInstances"));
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
