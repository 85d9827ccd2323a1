// The entry points every plugin shares. They are linked whole into each plugin (nothing in
// the plugin refers to them; the host finds them by name).
#include "sdk/plugin.h"

#include "sdk/node_kind.h"

#include <QFile>

namespace luma::sdk {

namespace {

luma_plugin* plugin_handle = nullptr;
std::unique_ptr<PluginState> plugin_state;

void read_icon(PluginState& state, const char* resource)
{
    QFile file(QString::fromUtf8(resource));
    if (file.open(QIODevice::ReadOnly))
        state.icon_bytes = file.readAll();
    // Set after the read so the record points at the final buffer; when the resource cannot be
    // opened it points at empty bytes with size 0.
    state.icon = {0, state.icon_bytes.constData(), state.icon_bytes.size()};
}

} // namespace

luma_plugin* handle()
{
    return plugin_handle;
}

PluginState* state_object()
{
    return plugin_state.get();
}

const char* tr(const char* key)
{
    return luma_plugin_tr(plugin_handle, key);
}

luma_tr* tr_arg(const char* key)
{
    return luma_plugin_tr_arg(plugin_handle, key);
}

void report_service(const char* service, const char* name_key, int state, const QByteArray& reason)
{
    // An empty reason reaches the host as null.
    luma_plugin_set_service_state(plugin_handle, service, tr(name_key), state,
                                  reason.isEmpty() ? nullptr : reason.constData());
}

} // namespace luma::sdk

using namespace luma::sdk;

extern "C" {

LUMA_API int32_t lplugin_sdk_version(void)
{
    return LUMA_SDK_VERSION;
}

LUMA_API void lplugin_set_handle(luma_plugin* handle)
{
    plugin_handle = handle;
}

LUMA_ENTRY void lplugin_get_info(luma_plugin_info* info)
{
    // The state is made first so the icon has a home that lives until lplugin_unload; tr below
    // needs plugin_handle, so lplugin_set_handle must have run before this.
    plugin_state = make_state();
    read_icon(*plugin_state, about.icon);
    info->id = about.id;
    info->name = about.name ? about.name : tr("Name");
    info->version = LUMA_VERSION;
    info->author = "Ostrand";
    info->contact = "support@ostrand.io";
    info->description = tr("Description");
    info->update_url = nullptr;
    info->icon = &plugin_state->icon;
}

LUMA_ENTRY int32_t lplugin_load(luma_load* load)
{
    // No icon folder is given, so every kind registered here uses the plugin's icon.
    KindRegistrar kinds(load, plugin_handle);
    register_kinds(kinds);
    return 0;
}

LUMA_ENTRY void lplugin_unload(void)
{
    // After this, state_object() returns null and info->icon no longer points at valid bytes.
    plugin_state.reset();
}

} // extern "C"
