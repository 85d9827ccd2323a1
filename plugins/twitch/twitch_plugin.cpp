// The Twitch plugin: its description, the account link and the chat client's factory. The
// servers can be moved with preferences that no page shows ("chathost", "chatport",
// "chatservername"; "identityurl", "apiurl", "eventsuburl", "tokenurl" and "clientid"), so that tests and
// staging reach other servers.
#include "action_nodes.h"
#include "eventsub_nodes.h"
#include "migrations.h"
#include "plugin_state.h"
#include "source_nodes.h"

#include "sdk/node_kind.h"

#include <QDesktopServices>
#include <QSysInfo>

namespace twitch {

namespace {

// Null when there is no store; each reader below checks for that.
luma_store* preferences()
{
    return luma_plugin_preferences_store(luma::sdk::handle());
}

// Only a present, non-empty string replaces the default, so an empty preference keeps the built-in
// value.
void override_text(luma_store* store, const char* key, QString& value)
{
    if (store && luma_store_has_string(store, key) && *luma_store_get_string(store, key))
        value = QString::fromUtf8(luma_store_get_string(store, key));
}

// Shows a warning with OK and Cancel, and returns true only when OK is chosen.
bool ask_to_link_again()
{
    using luma::sdk::tr;
    return luma_plugin_message(luma::sdk::handle(), LUMA_MESSAGE_WARNING,
                               tr("TwitchAuth.RefreshTitle"), tr("TwitchAuth.RefreshBody"),
                               LUMA_BUTTON_OK | LUMA_BUTTON_CANCEL)
           == LUMA_BUTTON_OK;
}

// The chat service with whatever the hidden preferences change.
ChatService chat_service()
{
    // Read afresh for each client the factory makes, so changed preferences hold from the next
    // client on.
    ChatService service;
    luma_store* preferences = twitch::preferences();
    if (!preferences)
        return service;
    // An empty chathost still replaces the host, unlike the URL preferences.
    if (luma_store_has_string(preferences, "chathost"))
        service.host = QString::fromUtf8(luma_store_get_string(preferences, "chathost"));
    if (luma_store_has_int(preferences, "chatport")) {
        const int32_t port = luma_store_get_int(preferences, "chatport");
        // Ports outside 1 to 65535 don't fit quint16 and are ignored, so 0 or 70000 keep the
        // default.
        if (port > 0 && port <= 0xffff)
            service.port = quint16(port);
    }
    if (luma_store_has_string(preferences, "chatservername"))
        service.server_name = luma_store_get_string(preferences, "chatservername");
    return service;
}

} // namespace

TwitchService twitch_service()
{
    // Re-read on each call, as the lambdas below do for the API URL. client_id goes through
    // QString only because override_text works on one.
    TwitchService service;
    luma_store* store = preferences();
    override_text(store, "identityurl", service.identity);
    override_text(store, "apiurl", service.api);
    override_text(store, "eventsuburl", service.eventsub);
    override_text(store, "tokenurl", service.token_server);
    QString client_id = QString::fromUtf8(service.client_id);
    override_text(store, "clientid", client_id);
    service.client_id = client_id.toUtf8();
    return service;
}

// user_agent is built first for auth. user, cheermotes, rewards and eventsub all take auth, and
// all but user also take user, so each must be declared after what it takes.
PluginState::PluginState()
    : user_agent("io.ostrand.twitch/0.9.4 (" + QSysInfo::prettyProductName().toUtf8() + ")"),
      auth(std::make_unique<luma::plugins::TwitchAuthProvider>(
          twitch_service, user_agent, ask_to_link_again,
          [](const QUrl& url) { QDesktopServices::openUrl(url); })),
      user(auth, twitch_service),
      cheermotes(auth, user, [] { return twitch_service().api; }),
      clients(chat_service),
      rewards(auth, user, [] { return twitch_service().api; }),
      eventsub(auth, user, twitch_service)
{
}

} // namespace twitch

namespace luma::sdk {

const About about{"io.ostrand.twitch", "Twitch", ":/io.ostrand.twitch/twitch.png"};

std::unique_ptr<PluginState> make_state()
{
    return std::make_unique<twitch::PluginState>();
}

// Registers the source, EventSub and action kinds, then the migrations.
void register_kinds(KindRegistrar& kinds)
{
    twitch::register_source_kinds(kinds);
    twitch::register_eventsub_kinds(kinds);
    twitch::register_action_kinds(kinds);
    twitch::register_migrations(kinds);
}

} // namespace luma::sdk
