/*
 * Builds the name of a new rack for n from the host plugin's translation, and copies the returned
 * C string before destroying it.
 */
#include "rack_names.h"

#include "pluginhost/host_plugin.h"

namespace luma::base {

QString numbered_rack_name(int n)
{
    luma_tr* text = luma_plugin_tr_arg(pluginhost::host_plugin_handle(), "NewRackName.%1");
    luma_tr_int(text, n);
    char* name = luma_tr_end(text);
    const QString result = QString::fromUtf8(name);
    luma_string_destroy(name);
    return result;
}

} // namespace luma::base
