// The page builder: each call goes to the pass behind the ui handle. A NULL handle declares
// nothing and returns the default (or NULL, false, 0).
#include "luma.h"

#include "lui/generate_context.h"

using luma::lui::FilePickerField;
using luma::lui::GenerateContext;

namespace {

// The ui handle is the GenerateContext pointer itself, reinterpreted with no check.
GenerateContext* pass(luma_ui* ui)
{
    return reinterpret_cast<GenerateContext*>(ui);
}

} // namespace

extern "C" {

// Every builder call is guarded the same way: a NULL handle makes it do nothing.
LUMA_API void lui_set_invalidate_mode(luma_ui* ui, uint32_t mode)
{
    if (ui)
        pass(ui)->set_invalidate_mode(mode);
}

// With no page, nothing has been invalidated and nothing is being edited, so both answer false.
LUMA_API bool lui_did_invalidate(luma_ui* ui) { return ui && pass(ui)->did_invalidate(); }
LUMA_API bool lui_is_editing(luma_ui* ui) { return ui && pass(ui)->is_editing(); }

LUMA_API void lui_set_enabled(luma_ui* ui, bool enabled)
{
    if (ui)
        pass(ui)->set_enabled(enabled);
}

LUMA_API void lui_start_group(luma_ui* ui, const char* label)
{
    if (ui)
        pass(ui)->start_group(label);
}

// end_container closes whichever container is innermost, group or columns, so ends must come in
// reverse order of their starts.
LUMA_API void lui_end_group(luma_ui* ui)
{
    if (ui)
        pass(ui)->end_container();
}

LUMA_API void lui_start_columns(luma_ui* ui, const char* label)
{
    if (ui)
        pass(ui)->start_columns(label);
}

// Shares end_container with lui_end_group, so an end of either kind closes the innermost
// container.
LUMA_API void lui_end_columns(luma_ui* ui) { lui_end_group(ui); }

LUMA_API void lui_label(luma_ui* ui, const char* label, const char* text)
{
    if (ui)
        pass(ui)->label(label, text);
}

LUMA_API void lui_spacer(luma_ui* ui)
{
    if (ui)
        pass(ui)->spacer();
}

LUMA_API void lui_separator(luma_ui* ui)
{
    if (ui)
        pass(ui)->separator();
}

// With no page, no button can have been pressed, so this answers false.
LUMA_API bool lui_button(luma_ui* ui, const char* label, const char* text)
{
    return ui && pass(ui)->button(label, text);
}

// Value fields answer def when there is no page, so a plugin that reads its values without one
// simply gets its defaults.
LUMA_API bool lui_checkbox(luma_ui* ui, const char* key, const char* label, bool def)
{
    return ui ? pass(ui)->checkbox(key, label, def) : def;
}

// options points at count labels, passed on as given.
LUMA_API int32_t lui_radio_group(luma_ui* ui, const char* key, const char* label,
                                 const char* const* options, int64_t count, int32_t def)
{
    return ui ? pass(ui)->radio_group(key, label, options, count, def) : def;
}

// values is passed alongside options with the same count, so both arrays must hold count entries.
LUMA_API int32_t lui_list(luma_ui* ui, const char* key, const char* label,
                          const char* const* options, const int32_t* values, int64_t count,
                          int32_t def)
{
    return ui ? pass(ui)->list(key, label, options, values, count, def) : def;
}

LUMA_API int32_t lui_select(luma_ui* ui, const char* key, const char* label,
                            const char* const* options, const int32_t* values, int64_t count,
                            int32_t def)
{
    return ui ? pass(ui)->select(key, label, options, values, count, def) : def;
}

// With no page there is no rack, so this answers NULL.
LUMA_API luma_rack* lui_select_rack(luma_ui* ui, const char* key, const char* label)
{
    return ui ? pass(ui)->select_rack(key, label) : nullptr;
}

// With no page, def's own pointer is returned, so its lifetime stays the caller's.
LUMA_API const char* lui_text(luma_ui* ui, const char* key, const char* label, const char* def)
{
    return ui ? pass(ui)->text(key, label, def) : def;
}

LUMA_API const char* lui_text_area(luma_ui* ui, const char* key, const char* label,
                                   const char* def)
{
    return ui ? pass(ui)->text_area(key, label, def) : def;
}

// The three file pickers share one field and differ only in mode and filter.
LUMA_API const char* lui_open_file(luma_ui* ui, const char* key, const char* label,
                                   const char* filter, const char* def)
{
    return ui ? pass(ui)->file(key, label, FilePickerField::Mode::OpenFile, filter, def) : def;
}

LUMA_API const char* lui_open_folder(luma_ui* ui, const char* key, const char* label,
                                     const char* def)
{
    // Folders take no filter, so nullptr is passed.
    return ui ? pass(ui)->file(key, label, FilePickerField::Mode::OpenFolder, nullptr, def)
              : def;
}

LUMA_API const char* lui_save_file(luma_ui* ui, const char* key, const char* label,
                                   const char* filter, const char* def)
{
    return ui ? pass(ui)->file(key, label, FilePickerField::Mode::SaveFile, filter, def) : def;
}

// step goes through with the range; without a page, def is returned unchecked against minimum and
// maximum.
LUMA_API int32_t lui_slider(luma_ui* ui, const char* key, const char* label, int32_t def,
                            int32_t minimum, int32_t maximum, int32_t step)
{
    return ui ? pass(ui)->slider(key, label, def, minimum, maximum, step) : def;
}

LUMA_API int32_t lui_int(luma_ui* ui, const char* key, const char* label, int32_t def,
                         int32_t minimum, int32_t maximum)
{
    return ui ? pass(ui)->integer(key, label, def, minimum, maximum) : def;
}

// The same pattern for doubles: def comes back as given when there is no page.
LUMA_API double lui_float(luma_ui* ui, const char* key, const char* label, double def,
                          double minimum, double maximum)
{
    return ui ? pass(ui)->floating(key, label, def, minimum, maximum) : def;
}

// Colors are passed and returned by value.
LUMA_API luma_color lui_color(luma_ui* ui, const char* key, const char* label, luma_color def)
{
    return ui ? pass(ui)->color(key, label, def) : def;
}

LUMA_API const char* lui_hotkey(luma_ui* ui, const char* key, const char* label,
                                const char* def)
{
    return ui ? pass(ui)->hotkey(key, label, def) : def;
}

} // extern "C"
