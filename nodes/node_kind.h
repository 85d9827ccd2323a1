// The built-in node kinds take the shape of a plugin's (sdk/node_kind.h): a C++ class over the
// plugin interface per kind, registered by a KindRegistrar with the host's own plugin handle
// and the executable's node icons. Built-in kinds use nothing but the C interface and that
// handle, exactly as a plugin would. Main thread.
#pragma once

#include "luma.h"
#include "pluginhost/c_strings.h"
#include "sdk/node_kind.h"

namespace luma::nodes {

using sdk::Category;
using sdk::Kind;
using sdk::KindRegistrar;
using sdk::Node;

// The host's plugin handle, for translations.
luma_plugin* host();
// The host translation of key; borrowed.
const char* tr(const char* key);
// Copies text into a 256-byte name buffer, cut at 255 bytes.
using pluginhost::copy_to_buffer;

} // namespace luma::nodes
