// The executable's own plugin handle, which its built-in node kinds pass to the translation
// calls. Main thread. Set once at start-up through the executable's lplugin_set_handle.
#pragma once

#include "luma.h"

namespace luma::pluginhost {

luma_plugin* host_plugin_handle();

} // namespace luma::pluginhost
