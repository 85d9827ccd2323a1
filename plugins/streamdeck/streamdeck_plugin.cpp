// The Stream Deck plugin: its description, its one node kind, and a preferences page that
// says whether the companion is connected and whose button opens the companion Stream Deck
// package shipped beside the library; the status bar shows the companion too.
#include "on_key_pressed_node.h"
#include "package_opener.h"
#include "plugin_state.h"

#include "sdk/node_kind.h"

namespace luma::sdk {

const About about{"io.ostrand.streamdeck", "Stream Deck", ":/io.ostrand.streamdeck/streamdeck.png"};

std::unique_ptr<PluginState> make_state()
{
    return std::make_unique<streamdeck::PluginState>();
}

void register_kinds(KindRegistrar& kinds)
{
    kinds.add<streamdeck::OnKeyPressedNode>();
}

} // namespace luma::sdk

namespace {

streamdeck::ControlServerFactory& servers()
{
    return luma::sdk::state<streamdeck::PluginState>().servers;
}

// What the page and the status bar say about the companion: a LUMA_SERVICE_* state and
// its line.
std::pair<int, QByteArray> companion()
{
    using luma::sdk::tr;
    const streamdeck::ControlServer* server = servers().client();
    if (!server)
        return {LUMA_SERVICE_HIDDEN, tr("Preferences.NoNodes")};
    if (!server->is_listening())
        return {LUMA_SERVICE_FAILED, tr("Preferences.NotListening")};
    if (server->client_count() == 0)
        return {LUMA_SERVICE_CONNECTING, tr("Preferences.CompanionAway")};
    luma_tr* text = luma::sdk::tr_arg("Preferences.CompanionConnected.%1");
    luma_tr_int_plural(text, server->known_key_count());
    char* made = luma_tr_end(text);
    const QByteArray line(made);
    luma_string_destroy(made);
    return {LUMA_SERVICE_CONNECTED, line};
}

void companion_changed()
{
    luma_plugin_invalidate_preferences(luma::sdk::handle());
    const auto [state, line] = companion();
    luma::sdk::report_service("companion", "Preferences.ServiceName", state,
                              state == LUMA_SERVICE_CONNECTED ? QByteArray() : line);
}

} // namespace

extern "C" LUMA_ENTRY void lplugin_postload()
{
    streamdeck::ControlServerFactory& factory = servers();
    QObject::connect(&factory, &streamdeck::ControlServerFactory::client_state_changed, &factory, [&factory] {
        companion_changed();
        if (const streamdeck::ControlServer* server = factory.client())
            QObject::connect(server, &streamdeck::ControlServer::companion_changed, &factory,
                             companion_changed);
    });
}

extern "C" LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui)
{
    using luma::sdk::handle;
    lui_label(ui, nullptr, companion().second.constData());
    if (!lui_button(ui, nullptr, luma::sdk::tr("Preferences.InstallPlugin")))
        return;
    const QString package = QString::fromUtf8(luma_plugin_get_install_dir(handle()))
                            + QStringLiteral("/io.ostrand.streamdeck.streamDeckPlugin");
    streamdeck::open_package(package);
}

// For tests: the plugin's way to the desktop, to replace.
extern "C" LUMA_ENTRY streamdeck::Desktop* streamdeck_desktop(void)
{
    return &streamdeck::desktop();
}
