// The executable is a plugin of its own: these are its two exported entry points.
#include "host_plugin.h"

namespace {
luma_plugin* host_handle = nullptr;
}

namespace luma::pluginhost {

luma_plugin* host_plugin_handle()
{
    return host_handle;
}

} // namespace luma::pluginhost

extern "C" {

LUMA_API int32_t lplugin_sdk_version(void)
{
    return LUMA_SDK_VERSION;
}

LUMA_API void lplugin_set_handle(luma_plugin* handle)
{
    host_handle = handle;
}

} // extern "C"
