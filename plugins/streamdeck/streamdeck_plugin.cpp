// The Stream Deck plugin: its description, its one node kind, and a preferences page whose
// button opens the companion Stream Deck package shipped beside the library.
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

extern "C" LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui)
{
    using luma::sdk::handle;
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
