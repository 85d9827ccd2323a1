// GenerateContext: one pass of a page, the object behind the luma_ui handle of the lui_*
// calls. Main thread; lives for one pass. Each call declares a field (creating it, or
// reusing the one of the last pass with the same identity) and returns the value stored in
// its property. Builder mistakes never crash: a key declared twice in one pass and an end
// without an open container are ignored, containers left open are closed at the end of the
// pass; each is logged, once per page.
#pragma once

#include "file_picker_field.h"
#include "surface_p.h"

#include "luma.h"

namespace luma::lui {

class GenerateContext {
public:
    GenerateContext(Surface::Impl& surface, QString prefix);

    void set_invalidate_mode(uint32_t flags);
    bool did_invalidate() const;
    bool is_editing();
    void set_enabled(bool enabled);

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

    // Closes the containers the builder left open.
    void finish();
    const QList<Field*>& declared() const { return declared_; }
    qsizetype anonymous_used() const { return anonymous_used_; }

private:
    // The field of a keyed call; null when the key was declared before in this pass as
    // another kind of field.
    template <typename T, typename... Extra>
    T* declare(const char* key, const char* label, model::PropertyValue def, Extra&&... extra);
    template <typename T>
    T* declare_anonymous(const char* label);
    QString full_key(const char* key) const;
    model::Property& property_for(const QString& id, model::PropertyValue def) const;
    // Adds field to the open container and to this pass's list.
    void place(Field* field, const char* label);
    const char* stored_text(Field* field, const char* def) const;

    Surface::Impl& surface_;
    QString prefix_;
    QList<Container*> open_;
    QList<Field*> declared_;
    QSet<Field*> declared_set_;
    qsizetype anonymous_used_ = 0;
    Field* last_ = nullptr;
};

} // namespace luma::lui
