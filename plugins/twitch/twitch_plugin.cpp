// The Twitch plugin: its description and the chat client's factory. The chat server can be
// moved with preferences that no page shows ("chathost", "chatport", "chatservername"), so
// that tests and staging reach other servers.
#include "plugin_state.h"

#include "sdk/node_kind.h"

namespace twitch {

namespace {

// The chat service with whatever the hidden preferences change.
ChatService chat_service()
{
    ChatService service;
    luma_store* preferences = luma_plugin_preferences_store(luma::sdk::handle());
    if (!preferences)
        return service;
    if (luma_store_has_string(preferences, "chathost"))
        service.host = QString::fromUtf8(luma_store_get_string(preferences, "chathost"));
    if (luma_store_has_int(preferences, "chatport")) {
        const int32_t port = luma_store_get_int(preferences, "chatport");
        if (port > 0 && port <= 0xffff)
            service.port = quint16(port);
    }
    if (luma_store_has_string(preferences, "chatservername"))
        service.server_name = luma_store_get_string(preferences, "chatservername");
    return service;
}

} // namespace

PluginState::PluginState() : clients(chat_service) {}

} // namespace twitch

namespace luma::sdk {

const About about{"io.ostrand.twitch", "Twitch", ":/io.ostrand.twitch/twitch.png"};

std::unique_ptr<PluginState> make_state()
{
    return std::make_unique<twitch::PluginState>();
}

// The Twitch node kinds come with the account link; the chat client is ready for them.
void register_kinds(KindRegistrar&) {}

} // namespace luma::sdk
