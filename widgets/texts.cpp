/*
 * Wraps the translation calls: plain keys go to lui, and keys with arguments go through the plugin
 * host's C builder under the host's own plugin handle.
 */
#include "texts.h"

#include "lui/texts.h"
#include "pluginhost/host_plugin.h"

namespace luma::widgets {

QString tr_text(const char* key)
{
    return lui::tr_text(key);
}

QString tr_args(const char* key, const QStringList& args)
{
    luma_tr* builder = luma_plugin_tr_arg(pluginhost::host_plugin_handle(), key);
    for (const QString& arg : args)
        luma_tr_str(builder, arg.toUtf8().constData());
    char* text = luma_tr_end(builder);
    const QString result = QString::fromUtf8(text);
    // The C string is copied into result before being released.
    luma_string_destroy(text);
    return result;
}

} // namespace luma::widgets
