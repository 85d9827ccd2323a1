// The page builder. Stand-ins until the builder exists: no field is made and every call
// returns its default, so a kind configures itself from its defaults.
#include "luma.h"

extern "C" {

LUMA_API void lui_set_invalidate_mode(luma_ui*, uint32_t) {}
LUMA_API bool lui_did_invalidate(luma_ui*) { return false; }
LUMA_API bool lui_is_editing(luma_ui*) { return false; }
LUMA_API void lui_set_enabled(luma_ui*, bool) {}
LUMA_API void lui_start_group(luma_ui*, const char*) {}
LUMA_API void lui_end_group(luma_ui*) {}
LUMA_API void lui_start_columns(luma_ui*, const char*) {}
LUMA_API void lui_end_columns(luma_ui* ui) { lui_end_group(ui); }
LUMA_API void lui_label(luma_ui*, const char*, const char*) {}
LUMA_API void lui_spacer(luma_ui*) {}
LUMA_API void lui_separator(luma_ui*) {}
LUMA_API bool lui_button(luma_ui*, const char*, const char*) { return false; }
LUMA_API bool lui_checkbox(luma_ui*, const char*, const char*, bool def) { return def; }

LUMA_API int32_t lui_radio_group(luma_ui*, const char*, const char*, const char* const*, int64_t,
                                 int32_t def)
{
    return def;
}

LUMA_API int32_t lui_list(luma_ui*, const char*, const char*, const char* const*,
                          const int32_t*, int64_t, int32_t def)
{
    return def;
}

LUMA_API int32_t lui_select(luma_ui*, const char*, const char*, const char* const*,
                            const int32_t*, int64_t, int32_t def)
{
    return def;
}

LUMA_API luma_rack* lui_select_rack(luma_ui*, const char*, const char*) { return nullptr; }

LUMA_API const char* lui_text(luma_ui*, const char*, const char*, const char* def)
{
    return def;
}

LUMA_API const char* lui_text_area(luma_ui*, const char*, const char*, const char* def)
{
    return def;
}

LUMA_API const char* lui_open_file(luma_ui*, const char*, const char*, const char*,
                                   const char* def)
{
    return def;
}

LUMA_API const char* lui_open_folder(luma_ui*, const char*, const char*, const char* def)
{
    return def;
}

LUMA_API const char* lui_save_file(luma_ui*, const char*, const char*, const char*,
                                   const char* def)
{
    return def;
}

LUMA_API int32_t lui_slider(luma_ui*, const char*, const char*, int32_t def, int32_t, int32_t,
                            int32_t)
{
    return def;
}

LUMA_API int32_t lui_int(luma_ui*, const char*, const char*, int32_t def, int32_t, int32_t)
{
    return def;
}

LUMA_API double lui_float(luma_ui*, const char*, const char*, double def, double, double)
{
    return def;
}

LUMA_API luma_color lui_color(luma_ui*, const char*, const char*, luma_color def) { return def; }

LUMA_API const char* lui_hotkey(luma_ui*, const char*, const char*, const char* def)
{
    return def;
}

} // extern "C"
