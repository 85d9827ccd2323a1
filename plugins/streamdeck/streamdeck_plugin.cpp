// The Stream Deck plugin: its description, its one node kind, and a preferences page whose
// button opens the companion Stream Deck package shipped beside the library.
#include "on_key_pressed_node.h"
#include "plugin_state.h"

#include "sdk/node_kind.h"

#include <QDesktopServices>
#include <QUrl>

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
    QDesktopServices::openUrl(QUrl::fromLocalFile(package));
}
