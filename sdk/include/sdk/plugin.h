// The part of the plugin entry points that every plugin shares, the plugin handle, the one
// plugin state object and the translation shorthands. Main thread.
//
// The SDK defines lplugin_sdk_version, lplugin_set_handle, lplugin_get_info, lplugin_load and
// lplugin_unload. A plugin supplies the three declarations under "Provided by the plugin";
// the optional entry points (postload, the preference ones) it exports itself with
// LUMA_ENTRY.
//
// Ownership: the state is made in lplugin_get_info and destroyed in lplugin_unload; it owns
// the icon bytes the host reads. tr() returns the host's string (never freed); a tr_arg()
// builder ends with luma_tr_end (owned by the caller, freed with luma_string_destroy) or
// luma_tr_end_str (into a 256-byte buffer).
#pragma once

#include "luma.h"

#include <QByteArray>

#include <memory>

namespace luma::sdk {

class KindRegistrar;

// The plugin-wide state. Plugins derive their own from it and add their members (client
// factories, settings) after the icon.
struct PluginState {
    virtual ~PluginState() = default;

    luma_icon icon{};      // what the info record hands the host; points into icon_bytes
    QByteArray icon_bytes; // the image, read whole from the plugin's resources
};

// What the info record says besides the version, author and contact every plugin shares.
struct About {
    const char* id;   // equal to the plugin's folder name
    const char* name; // null: the translation of "Name"
    const char* icon; // a PNG among the plugin's resources, ":/<id>/<file>"
};

// ---- Provided by the plugin ---------------------------------------------------------------

extern const About about;
// The plugin's state; called once, at the start of lplugin_get_info.
std::unique_ptr<PluginState> make_state();
// Registers every node kind and migration (from lplugin_load).
void register_kinds(KindRegistrar& kinds);

// ---- Provided by the SDK ------------------------------------------------------------------

// The handle the host gave this plugin; the first argument of luma_plugin_* calls.
luma_plugin* handle();
// The state, from lplugin_get_info until lplugin_unload; null outside that time.
PluginState* state_object();

template <class State>
State& state()
{
    return static_cast<State&>(*state_object());
}

// The plugin's translation of key. Returns: borrowed; valid until the language changes.
const char* tr(const char* key);
// Starts a translation with arguments: add them in order (luma_tr_str, luma_tr_int …), then
// end with luma_tr_end or luma_tr_end_str.
luma_tr* tr_arg(const char* key);

// Shows the state of one of the plugin's outside services in the status bar (a
// LUMA_SERVICE_* value; see luma.h): service is the plugin's id for it, name_key the
// translation key of its name, reason why it is not connected (empty: none).
void report_service(const char* service, const char* name_key, int state, const QByteArray& reason = {});

} // namespace luma::sdk
