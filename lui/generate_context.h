// GenerateContext: one pass of a page, the object behind the luma_ui handle of the lui_*
// calls. Main thread; lives for one pass. Each call declares a field and returns the value
// stored in its property (creating the property with the call's default when it is new).
// A page on screen has widgets: the call also creates its field, or reuses the one of the
// last pass with the same identity, and applies its arguments to the widgets. A page nobody
// looks at has none: the call only records the property in the page's declarations.
// Builder mistakes never crash: a key declared twice in one pass and an end without an open
// container are ignored, containers left open are closed at the end of the pass; each is
// logged, once per page.
#pragma once

#include "declarations.h"
#include "file_picker_field.h"
#include "surface_p.h"

#include "luma.h"

namespace luma::lui {

class GenerateContext {
public:
    // surface: the page's widgets; null for a page without.
    GenerateContext(Declarations& declarations, Surface::Impl* surface, QString prefix);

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
    const char* file(const char* key, const char* label, FilePickerField::Mode mode,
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
    const QList<Field*>& declared() const { return declared_; }
    qsizetype anonymous_used() const { return anonymous_used_; }

private:
    // A keyed call's property (null when this pass declared the key already) and, on a page
    // with widgets, its field.
    template <typename T>
    struct Declared {
        model::Property* property = nullptr;
        T* field = nullptr;
    };
    template <typename T, typename... Extra>
    Declared<T> declare(const char* key, const char* label, model::PropertyValue def,
                        Extra&&... extra);
    // A keyless element's field; null on a page without widgets.
    template <typename T>
    T* declare_anonymous(const char* label);
    void start_container(Container* container);
    QString full_key(const char* key) const;
    model::Property& property_for(const QString& id, model::PropertyValue def) const;
    // Adds field to the open container and to this pass's list.
    void place(Field* field, const char* label);
    const char* stored_text(model::Property* property, const char* def) const;

    Declarations& declarations_;
    Surface::Impl* surface_;
    QString prefix_;
    // The open containers; null entries on a page without widgets.
    QList<Container*> open_;
    QList<Field*> declared_;
    qsizetype anonymous_used_ = 0;
    Field* last_ = nullptr;
};

// set_tooltip on the pass behind a ui handle; for the executable's own pages, which build
// through the C calls.
void set_tooltip(luma_ui* ui, const QString& text);

} // namespace luma::lui
