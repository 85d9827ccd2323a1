// Translation for plugins and the built-in kinds: texts looked up in the component's locale,
// with arguments put in place of "%1", "%2" …. A NULL plugin translates every key to itself.
#include "c_strings.h"
#include "plugin.h"

#include "locale/translation.h"

#include "luma.h"

using luma::locale::Translation;
using luma::pluginhost::copy_to_buffer;
using luma::pluginhost::from_handle;
using luma::pluginhost::owned_copy;

// Heap-allocated by luma_plugin_tr_arg and deleted only by luma_tr_end or luma_tr_end_str.
struct luma_tr {
    Translation translation;
};

namespace {

const luma::locale::ComponentLocale* texts_of(luma_plugin* plugin)
{
    // A NULL plugin gives Translation a null locale.
    return plugin ? &from_handle(plugin)->texts() : nullptr;
}

luma_tr* plural(luma_plugin* plugin, const char* key, int32_t n)
{
    // Builds a one-argument translation whose only argument is the count as a plural; the caller
    // must end it so the builder is freed.
    luma_tr* tr = luma_plugin_tr_arg(plugin, key);
    luma_tr_int_plural(tr, n);
    return tr;
}

} // namespace

extern "C" {

LUMA_API const char* luma_plugin_tr(luma_plugin* plugin, const char* key)
{
    // Without a plugin the key is its own text; a NULL key gives "".
    if (!plugin)
        return key ? key : "";
    return from_handle(plugin)->texts().lookup(key);
}

LUMA_API luma_tr* luma_plugin_tr_arg(luma_plugin* plugin, const char* key)
{
    return new luma_tr{Translation(texts_of(plugin), key ? key : "")};
}

LUMA_API char* luma_plugin_tr_plural(luma_plugin* plugin, const char* key, int32_t n)
{
    return luma_tr_end(plural(plugin, key, n));
}

LUMA_API void luma_plugin_tr_plural_str(luma_plugin* plugin, const char* key, int32_t n,
                                        char* buffer)
{
    luma_tr_end_str(plural(plugin, key, n), buffer);
}

LUMA_API void luma_tr_str(luma_tr* tr, const char* text)
{
    // Each adder ignores a NULL builder, so a failed chain does not crash.
    if (tr)
        tr->translation.add_text(text);
}

LUMA_API void luma_tr_int(luma_tr* tr, int32_t value)
{
    if (tr)
        tr->translation.add_int(value);
}

LUMA_API void luma_tr_int_plural(luma_tr* tr, int32_t value)
{
    if (tr)
        tr->translation.add_int_plural(value);
}

LUMA_API void luma_tr_float(luma_tr* tr, double value)
{
    if (tr)
        tr->translation.add_float(value);
}

LUMA_API void luma_tr_float_plural(luma_tr* tr, double value)
{
    if (tr)
        tr->translation.add_float_plural(value);
}

LUMA_API char* luma_tr_end(luma_tr* tr)
{
    // A NULL builder still yields an owned empty string, so the caller can free it with
    // luma_string_destroy as usual.
    if (!tr)
        return owned_copy("");
    // The text is copied out before the builder is deleted.
    char* text = owned_copy(tr->translation.finish());
    delete tr;
    return text;
}

LUMA_API void luma_tr_end_str(luma_tr* tr, char* buffer)
{
    // A NULL builder copies an empty text into buffer, and deleting null does nothing.
    copy_to_buffer(tr ? tr->translation.finish() : QByteArray(), buffer);
    delete tr;
}

} // extern "C"
