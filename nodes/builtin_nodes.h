// The executable's own node kinds, registered by its plugin record's load step in the order
// of the add-node list.
#pragma once

#include "luma.h"

namespace luma::nodes {

// lplugin_load of the host: registers every built-in kind; returns 0.
int32_t load_builtin_nodes(luma_load* load);

} // namespace luma::nodes
