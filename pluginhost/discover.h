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

// Discovers "<id>/<id>" for every readable subfolder <id> of the install folder's "plugins",
// then of the user's plugin folder, and adds what was accepted to list (a user's plugin with
// the id of an installed one is refused as a duplicate).
void find_plugins(PluginList& list);

} // namespace luma::pluginhost
