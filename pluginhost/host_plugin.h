// The executable is a component of its own: its record, made before any plugin is looked at,
// and the handle its built-in node kinds pass to the translation calls. Main thread. The
// handle is set once at start-up through the executable's lplugin_set_handle.
#pragma once

#include "plugin.h"

#include <QIcon>

namespace luma::pluginhost {

inline constexpr char host_plugin_id[] = "io.ostrand.lumawell";

luma_plugin* host_plugin_handle();

// The executable's record (no library), installed in the executable's folder, with the
// application's own entry points (its preferences page, its built-in kinds). The record is
// handed to the executable's lplugin_set_handle.
std::unique_ptr<Plugin> make_host_plugin(const EntryPoints& entry_points, const QIcon& icon);

} // namespace luma::pluginhost
