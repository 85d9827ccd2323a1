// PassWidgets: the widgets of a page on screen as one settings pass sees them. The pass
// (GenerateContext) decides what is declared and what each call returns; it tells the
// widgets what to show through this interface, so the settings pass itself needs no widget.
// Main thread; lives for one pass.
#pragma once

#include "field_kind.h"
#include "options.h"

#include "model/property.h"

namespace luma::model {
class Project;
}

namespace luma::lui {

// What a keyed call says beyond its key and label; each kind reads its own part.
struct FieldArgs {
    const Options* options = nullptr;       // radio group, list, select
    int32_t minimum = 0;                    // slider, integer
    int32_t maximum = 0;                    // slider, integer
    int32_t step = 0;                       // slider
    double low = 0;                         // floating
    double high = 0;                        // floating
    FileMode mode = FileMode::OpenFile;     // file
    const char* filter = nullptr;           // file
    const model::Project* racks = nullptr;  // select rack: where its racks are; may be null
};

class PassWidgets {
public:
    virtual ~PassWidgets() = default;

    // The property of the field kept from the last pass under id when it is of kind; null
    // otherwise.
    virtual model::Property* kept(FieldKind kind, const QString& id) const = 0;
    // Places the field of kind for id (kept, else made) showing property, args applied. It
    // becomes the last field.
    virtual void keyed(FieldKind kind, const QString& id, model::Property& property,
                       const char* label, const FieldArgs& args) = 0;
    // Places the next keyless element; text is a label's or a button's. It becomes the last
    // field.
    virtual void keyless(KeylessKind kind, const char* label, const char* text) = 0;
    virtual void start_group(const char* title) = 0;
    virtual void start_columns(const char* label) = 0;
    // Lays out and closes the innermost open container; only called with one open.
    virtual void end_container() = 0;

    // The last field's state; no effect (false) when the last element was declared twice.
    virtual void set_flags(uint32_t flags) = 0;
    virtual bool did_invalidate() const = 0;
    // Makes the last field ask on focus changes; whether it is being edited.
    virtual bool watch_editing() = 0;
    virtual void set_enabled(bool enabled) = 0;
    virtual void set_tooltip(const QString& text) = 0;
};

} // namespace luma::lui
