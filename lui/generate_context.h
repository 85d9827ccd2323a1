// GenerateContext: one pass of a page, the object behind the luma_ui handle of the lui_*
// calls. Main thread; lives for one pass. Each call declares a field and returns the value
// stored in its property (creating the property with the call's default when it is new).
// A page on screen has widgets: the call also hands its field to them (PassWidgets), which
// reuse the one of the last pass with the same identity and apply the call's arguments. A
// page nobody looks at has none: the call only records the property in the page's
// declarations. Widget-free: a program without a window runs the same passes.
// Builder mistakes never crash: a key declared twice in one pass and an end without an open
// container are ignored, containers left open are closed at the end of the pass; each is
// logged, once per page.
#pragma once

#include "declarations.h"
#include "pass_widgets.h"

#include "luma.h"

namespace luma::lui {

class GenerateContext {
public:
    // widgets: the page's widgets; null for a page without.
    GenerateContext(Declarations& declarations, PassWidgets* widgets, QString prefix);

    void set_invalidate_mode(uint32_t flags);
    bool did_invalidate() const;
    bool is_editing();
    void set_enabled(bool enabled);
    // The last field's tooltip (the host's own pages: why an option is greyed out).
    void set_tooltip(const QString& text);

    void start_group(const char* title);
    void start_columns(const char* label);
    void end_container();

    void label(const char* label, const char* text);
    void spacer();
    void separator();
    bool button(const char* label, const char* text);

    bool checkbox(const char* key, const char* label, bool def);
    int32_t radio_group(const char* key, const char* label, const char* const* options,
                        int64_t count, int32_t def);
    int32_t list(const char* key, const char* label, const char* const* options,
                 const int32_t* values, int64_t count, int32_t def);
    int32_t select(const char* key, const char* label, const char* const* options,
                   const int32_t* values, int64_t count, int32_t def);
    luma_rack* select_rack(const char* key, const char* label);
    const char* text(const char* key, const char* label, const char* def);
    const char* text_area(const char* key, const char* label, const char* def);
    const char* file(const char* key, const char* label, FileMode mode,
                     const char* filter, const char* def);
    int32_t slider(const char* key, const char* label, int32_t def, int32_t minimum,
                   int32_t maximum, int32_t step);
    int32_t integer(const char* key, const char* label, int32_t def, int32_t minimum,
                    int32_t maximum);
    double floating(const char* key, const char* label, double def, double minimum,
                    double maximum);
    luma_color color(const char* key, const char* label, luma_color def);
    const char* hotkey(const char* key, const char* label, const char* def);

    // Closes the containers the builder left open and ends the declarations' pass.
    void finish();

private:
    // A keyed call's property; null when this pass declared the key already.
    model::Property* declare(FieldKind kind, const char* key, const char* label,
                             model::PropertyValue def, const FieldArgs& args = {});
    void declare_keyless(KeylessKind kind, const char* label, const char* text = nullptr);
    QString full_key(const char* key) const;
    model::Property& property_for(const QString& id, model::PropertyValue def) const;
    const char* stored_text(model::Property* property, const char* def) const;

    Declarations& declarations_;
    PassWidgets* widgets_;
    QString prefix_;
    qsizetype open_ = 0; // containers open
};

// set_tooltip on the pass behind a ui handle; for the executable's own pages, which build
// through the C calls.
void set_tooltip(luma_ui* ui, const QString& text);

} // namespace luma::lui
