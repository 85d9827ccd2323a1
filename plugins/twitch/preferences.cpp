// The Twitch plugin's preferences: the account link with its stored tokens, and the page that
// shows the link and the chat connection. The page, the chat client's credentials and the
// user details follow the link through its signals.
#include "plugin_state.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using luma::plugins::Auth;
using luma::sdk::tr;
using twitch::plugin;

// Every change the page shows or that must be saved goes through this call.
void rebuild_page()
{
    luma_plugin_invalidate_preferences(luma::sdk::handle());
}

// A token that was refused and could not be renewed ends the chat session.
void pass_account_to_chat()
{
    twitch::PluginState& state = plugin();
    // Runs on token, link-state and login changes, so the chat factory is handed the latest login
    // and token pair each time.
    state.clients.set_account(state.auth.token_invalid() ? QByteArray() : state.user.login(),
                              state.auth.access_token());
}

// Checks in order: no chat client, then no access token yet, then the client's own state.
// Connecting and Connected both read as still connecting, because only Ready is shown as
// connected.
const char* linked_text()
{
    const twitch::TwitchClient* client = plugin().clients.client();
    if (!client)
        return "TwitchPrefs.AccountConnected.NoInstances";
    if (plugin().auth.access_token().isEmpty())
        return "TwitchPrefs.AccountConnected.NoToken";
    switch (client->state()) {
    case twitch::IrcClient::Connecting:
    case twitch::IrcClient::Connected: return "TwitchPrefs.AccountConnected.SocketConnecting";
    case twitch::IrcClient::Ready: return "TwitchPrefs.AccountConnected.SocketConnected";
    default: return "TwitchPrefs.AccountConnected.SocketError";
    }
}

// Picks the status line's translation key from the link state. ConnectionError reads differently
// while auth still retries. Any state not listed, Linked included, falls to linked_text.
const char* state_text(int state)
{
    switch (state) {
    case Auth::NotLinked:
        // needs_new_scopes, set when stored tokens were skipped on load, swaps the plain
        // not-linked text for one that explains the relink.
        return plugin().needs_new_scopes ? "TwitchPrefs.NewPermissions" : "TwitchPrefs.AccountNotConnected";
    case Auth::ConnectionError:
        return plugin().auth.retrying() ? "TwitchPrefs.ConnectionError"
                                        : "TwitchPrefs.ConnectionError.Stopped";
    case Auth::Connecting: return "TwitchPrefs.AccountConnecting";
    default: return linked_text();
    }
}

// The status bar's chat indicator: the link first, then the chat connection; none while the
// account is linked and no chat node needs a connection.
void report_chat()
{
    const Auth& auth = plugin().auth;
    const twitch::TwitchClient* client = plugin().clients.client();
    // The indicator stays hidden only in the default branch when no chat client exists.
    int state = LUMA_SERVICE_HIDDEN;
    switch (auth.state()) {
    case Auth::NotLinked: state = LUMA_SERVICE_NOT_SET_UP; break;
    case Auth::Connecting: state = LUMA_SERVICE_CONNECTING; break;
    case Auth::ConnectionError: state = LUMA_SERVICE_FAILED; break;
    default:
        if (!client)
            break;
        // Follows the same order as linked_text, so the page and the indicator agree: a missing
        // token counts as connecting, like the NoToken text.
        if (auth.access_token().isEmpty() || client->state() == twitch::IrcClient::Connecting
            || client->state() == twitch::IrcClient::Connected)
            state = LUMA_SERVICE_CONNECTING;
        else if (client->state() == twitch::IrcClient::Ready)
            state = LUMA_SERVICE_CONNECTED;
        else
            state = LUMA_SERVICE_FAILED;
        break;
    }
    // The detail text is empty once connected. Otherwise it is the same translated status line the
    // page shows.
    luma::sdk::report_service("chat", "TwitchPrefs.ChatServiceName", state,
                              state == LUMA_SERVICE_CONNECTED ? QByteArray() : QByteArray(tr(state_text(auth.state()))));
}

// The page and the status bar both follow the link and the chat client; this keeps them in step.
void connection_changed()
{
    rebuild_page();
    report_chat();
}

// The events connection and the subscriptions Twitch revoked or refused, under the link.
void build_events(luma_ui* ui)
{
    // No events client means no events section at all, not even a connecting line.
    const twitch::EventSubClient* events = plugin().eventsub.client();
    if (!events)
        return;
    lui_label(ui, nullptr, tr(events->state() == twitch::EventSubClient::Connected
                                  ? "TwitchPrefs.Events.Connected"
                                  : "TwitchPrefs.Events.Connecting"));
    for (const auto& [type, trouble] : events->troubles()) {
        char text[256];
        // Each trouble's type and kind fill %1 and %2 of one translation key, giving one label per
        // trouble.
        luma_tr* line = luma::sdk::tr_arg("TwitchPrefs.Events.Trouble.%1.%2");
        luma_tr_str(line, type.constData());
        luma_tr_str(line, trouble.constData());
        luma_tr_end_str(line, text);
        lui_label(ui, nullptr, text);
    }
}

} // namespace

extern "C" LUMA_ENTRY void lplugin_postload()
{
    // Each connection uses state.auth as its context object, so Qt drops them all when auth is
    // destroyed.
    twitch::PluginState& state = plugin();
    // A rebuild also marks the preferences for saving: renewed tokens reach the file.
    QObject::connect(&state.auth, &Auth::state_changed, &state.auth, connection_changed);
    QObject::connect(&state.auth, &Auth::refresh_token_changed, &state.auth, rebuild_page);
    QObject::connect(&state.auth, &Auth::access_token_changed, &state.auth, pass_account_to_chat);
    // Also runs on link-state changes, so the token_invalid check in pass_account_to_chat sees
    // each new state.
    QObject::connect(&state.auth, &Auth::state_changed, &state.auth, pass_account_to_chat);
    QObject::connect(&state.user, &twitch::User::user_login_changed, &state.auth,
                     pass_account_to_chat);
    QObject::connect(&state.user, &twitch::User::user_name_changed, &state.auth, rebuild_page);
    // On each factory change the page and the indicator update. The current client, if any, then
    // has its state and refused-login signals wired.
    QObject::connect(&state.clients, &twitch::TwitchClientFactory::client_state_changed,
                     &state.auth, [&state] {
                         connection_changed();
                         twitch::TwitchClient* client = state.clients.client();
                         if (!client)
                             return;
                         QObject::connect(client, &twitch::TwitchClient::state_changed,
                                          &state.auth, connection_changed);
                         QObject::connect(client, &twitch::TwitchClient::login_refused,
                                          &state.auth, [&state](bool renewed) {
                                              // Hands the chat client's refusal to auth, passing
                                              // its flag through unchanged.
                                              state.auth.refuse_access_token(renewed);
                                          });
                     });
    // report_chat reads whether an access token exists, so a token arriving or going moves the
    // indicator.
    QObject::connect(&state.auth, &Auth::access_token_changed, &state.auth, report_chat);
    QObject::connect(&state.eventsub, &twitch::EventSubClientFactory::client_state_changed,
                     &state.auth, [&state] {
                         rebuild_page();
                         // The page shows the events client's state and troubles, so both of its
                         // signals rebuild the page.
                         if (twitch::EventSubClient* events = state.eventsub.client()) {
                             QObject::connect(events, &twitch::EventSubClient::state_changed, &state.auth, rebuild_page);
                             QObject::connect(events, &twitch::EventSubClient::troubles_changed, &state.auth,
                                              rebuild_page);
                         }
                     });
    // Linked again, the new permissions are there.
    QObject::connect(&state.auth, &Auth::state_changed, &state.auth, [&state] {
        if (state.auth.state() == Auth::Linked)
            state.needs_new_scopes = false;
    });
    // report_chat runs once after all connections, so the status bar has an indicator before any
    // signal fires.
    state.user.follow_token();
    report_chat();
}

extern "C" LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui)
{
    Auth& auth = plugin().auth;
    // The status line comes first in every state; the controls below it depend on the link state.
    lui_label(ui, nullptr, tr(state_text(auth.state())));
    switch (auth.state()) {
    case Auth::NotLinked:
        if (lui_button(ui, nullptr, tr("TwitchPrefs.ConnectAccount")))
            auth.start_linking();
        break;
    case Auth::Connecting:
        if (lui_button(ui, nullptr, tr("TwitchPrefs.CancelConnect")))
            auth.cancel_linking();
        // For when no browser opened: the address to open by hand.
        lui_label(ui, nullptr, tr("TwitchPrefs.LinkByHand"));
        // Shown as UTF-8 text; the copy button below puts the same address on the clipboard as a
        // QString.
        lui_label(ui, nullptr, auth.linking_url().toString().toUtf8().constData());
        if (lui_button(ui, nullptr, tr("TwitchPrefs.CopyLinkAddress")))
            QGuiApplication::clipboard()->setText(auth.linking_url().toString());
        break;
    case Auth::Linked: {
        lui_start_columns(ui, nullptr);
        char linked[256];
        luma_tr* text = luma::sdk::tr_arg("TwitchPrefs.AccountLinked.%1");
        // The linked user's display name fills %1.
        luma_tr_str(text, plugin().user.name().constData());
        luma_tr_end_str(text, linked);
        lui_label(ui, nullptr, linked);
        if (lui_button(ui, nullptr, tr("TwitchPrefs.DisconnectAccount"))) {
            // Deleted while the token still works; the sockets close with the link.
            if (twitch::EventSubClient* events = plugin().eventsub.client())
                events->unsubscribe_all();
            auth.disconnect_account();
        }
        lui_end_columns(ui);
        build_events(ui);
        break;
    }
    // Every state not listed above, ConnectionError among them, offers to try linking again or to
    // cancel.
    default:
        lui_start_columns(ui, nullptr);
        if (lui_button(ui, nullptr, tr("TwitchPrefs.TryConnectAgain")))
            auth.start_linking();
        if (lui_button(ui, nullptr, tr("TwitchPrefs.CancelConnect")))
            auth.cancel_linking();
        lui_end_columns(ui);
        break;
    }
}

// Nothing to confirm: the tokens are written by lplugin_migrate_save_preferences.
extern "C" LUMA_ENTRY void lplugin_confirm_preferences(luma_store*) {}

// Tokens saved under another scope list are left: the account is linked again with the new
// one, and the page and the status bar say why.
extern "C" LUMA_ENTRY void lplugin_migrate_load_preferences(luma_store* store)
{
    const QByteArray refresh = luma_store_get_string(store, "refreshtoken");
    // With no stored refresh token, auth is left as it is.
    if (refresh.isEmpty())
        return;
    // qstrcmp is nonzero on any difference, so any change to the scope list forces a relink and
    // the stored tokens never reach auth.
    if (qstrcmp(luma_store_get_string(store, "lastscope"), twitch::scope_list)) {
        qInfo("Twitch auth: the stored link lacks permissions the plugin now needs; asking to link again");
        plugin().needs_new_scopes = true;
        // Updates the page and the indicator at once, so the NewPermissions text shows without
        // waiting for a signal.
        connection_changed();
        return;
    }
    plugin().auth.set_tokens(luma_store_get_string(store, "accesstoken"), refresh);
}

extern "C" LUMA_ENTRY void lplugin_migrate_save_preferences(luma_store* store)
{
    const Auth& auth = plugin().auth;
    luma_store_set_string(store, "accesstoken", auth.access_token().constData());
    luma_store_set_string(store, "refreshtoken", auth.refresh_token().constData());
    // The scope list is saved beside the tokens so the next load can compare it.
    luma_store_set_string(store, "lastscope", twitch::scope_list);
}
