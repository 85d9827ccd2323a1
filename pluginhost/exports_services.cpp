// Plugin services and translation. The services answer from the plugin's record; a NULL
// handle gets empty folders and no store. Translation is a stand-in until locales exist:
// every translation is its key.
#include "c_strings.h"
#include "plugin.h"

#include "engine/handles.h"

#include "luma.h"

#include <QByteArray>

using luma::engine::to_handle;
using luma::pluginhost::copy_to_buffer;
using luma::pluginhost::from_handle;
using luma::pluginhost::owned_copy;
using luma::pluginhost::Plugin;

struct luma_tr {
    QByteArray key;
};

extern "C" {

LUMA_API const char* luma_plugin_get_install_dir(luma_plugin* plugin)
{
    return plugin ? from_handle(plugin)->install_dir.constData() : "";
}

LUMA_API const char* luma_plugin_get_data_dir(luma_plugin* plugin)
{
    return plugin ? from_handle(plugin)->data_dir.constData() : "";
}

LUMA_API luma_store* luma_plugin_preferences_store(luma_plugin* plugin)
{
    Plugin* record = from_handle(plugin);
    return record && record->preferences ? to_handle(&record->preferences->store()) : nullptr;
}

LUMA_API void luma_plugin_invalidate_preferences(luma_plugin* plugin)
{
    Plugin* record = from_handle(plugin);
    if (record && record->preferences)
        record->preferences->invalidate();
}

LUMA_API const char* luma_plugin_tr(luma_plugin*, const char* key)
{
    return key ? key : "";
}

LUMA_API luma_tr* luma_plugin_tr_arg(luma_plugin*, const char* key)
{
    return new luma_tr{QByteArray(key ? key : "")};
}

LUMA_API char* luma_plugin_tr_plural(luma_plugin*, const char* key, int32_t)
{
    return owned_copy(key ? key : "");
}

LUMA_API void luma_plugin_tr_plural_str(luma_plugin*, const char* key, int32_t, char* buffer)
{
    copy_to_buffer(key ? key : "", buffer);
}

LUMA_API void luma_tr_str(luma_tr*, const char*) {}
LUMA_API void luma_tr_int(luma_tr*, int32_t) {}
LUMA_API void luma_tr_int_plural(luma_tr*, int32_t) {}
LUMA_API void luma_tr_float(luma_tr*, double) {}
LUMA_API void luma_tr_float_plural(luma_tr*, double) {}

LUMA_API char* luma_tr_end(luma_tr* tr)
{
    char* text = owned_copy(tr ? tr->key : QByteArray());
    delete tr;
    return text;
}

LUMA_API void luma_tr_end_str(luma_tr* tr, char* buffer)
{
    copy_to_buffer(tr ? tr->key : QByteArray(), buffer);
    delete tr;
}

} // extern "C"
