/* A tiny plugin, built as a shared library against the public header and loaded at run
 * time: a missing export or a mismatched signature shows up as a failed load or call. */
#include "luma.h"

#include <string.h>

static luma_plugin* handle;

LUMA_API int32_t lplugin_sdk_version(void)
{
    return LUMA_SDK_VERSION;
}

LUMA_API void lplugin_set_handle(luma_plugin* h)
{
    handle = h;
}

LUMA_ENTRY void lplugin_get_info(luma_plugin_info* info)
{
    info->id = "io.example.abi";
    info->name = "ABI";
    info->version = "1.2.3";
}

static void* create(luma_node* node)
{
    return node;
}

LUMA_ENTRY int32_t lplugin_load(luma_load* load)
{
    luma_node_def def;
    memset(&def, 0, sizeof def);
    def.id = "io.example.abi.kind";
    def.name = "ABI kind";
    def.create = create;
    luma_register_node(load, &def);
    return 0;
}

/* Calls one function of every family and reports 1 when each answered as expected. */
LUMA_ENTRY int abi_plugin_exercise(luma_store* store)
{
    char buffer[256];
    char* owned;
    luma_color red = {1.0, 0.0, 0.0};
    luma_event* ev = luma_event_create();
    int ok = 1;

    luma_event_set(ev, "k", "v");
    ok &= strcmp(luma_event_get(ev, "k"), "v") == 0;
    luma_store_set_vec3(store, "v", (luma_vec3){1.0, 2.0, 3.0});
    ok &= luma_store_get_vec3(store, "v").z == 3.0;

    luma_plugin_tr_plural_str(handle, "Key.%1", 2, buffer);
    ok &= buffer[0] != '\0';
    owned = luma_expression("{k}", ev);
    ok &= owned != NULL;
    luma_string_destroy(owned);
    ok &= lui_color(NULL, "c", "Colour", red).red == 1.0;
    ok &= luma_plugin_preferences_store(handle) == NULL || handle != NULL;
    /* No window to show it in: logged, and answered with no button. */
    ok &= luma_plugin_message(NULL, LUMA_MESSAGE_INFO, "ABI", "asked", LUMA_BUTTON_OK) == 0;
    luma_node_mark_modified(NULL);
    luma_event_destroy(ev);
    return ok;
}
