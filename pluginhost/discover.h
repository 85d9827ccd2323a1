// Finding plugin libraries and turning each into a record. Main thread. Every refusal is
// logged; the caller owns the records it gets.
#pragma once

#include "plugin.h"

namespace luma::pluginhost {

class PluginList;

struct Discovery {
    enum Outcome { not_a_library, refused, accepted };
    Outcome outcome;
    std::unique_ptr<Plugin> plugin; // only when accepted
};

// Loads the library at library_path (the platform's prefix and suffix are optional), checks
// its interface version and required entry points, and asks it to describe itself. Its id
// must be the name of the folder holding it.
Discovery discover(const QString& library_path);

// Discovers "<id>/<id>" for every readable subfolder <id> of the install folder's "plugins"
// and adds what was accepted to list.
void find_plugins(PluginList& list);

} // namespace luma::pluginhost
