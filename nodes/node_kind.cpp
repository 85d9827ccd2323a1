/*
 * Gives built-in node kinds the host's plugin handle and its translations.
 */
#include "node_kind.h"

#include "pluginhost/host_plugin.h"

namespace luma::nodes {

luma_plugin* host()
{
    return pluginhost::host_plugin_handle();
}

const char* tr(const char* key)
{
    return luma_plugin_tr(host(), key);
}

} // namespace luma::nodes
