// WidgetPass: the widgets' side of one pass of a page on screen. Main thread; lives for one
// pass of its Surface. Finds the field kept from the last pass under a declared identity (or
// makes it), applies the call's arguments and places it in the open container.
#pragma once

#include "pass_widgets.h"
#include "surface_p.h"

namespace luma::lui {

class WidgetPass : public PassWidgets {
public:
    explicit WidgetPass(Surface::Impl& surface) : surface_(surface) {}

    model::Property* kept(FieldKind kind, const QString& id) const override;
    void keyed(FieldKind kind, const QString& id, model::Property& property, const char* label,
               const FieldArgs& args) override;
    void keyless(KeylessKind kind, const char* label, const char* text) override;
    void start_group(const char* title) override;
    void start_columns(const char* label) override;
    void end_container() override;

    void set_flags(uint32_t flags) override;
    bool did_invalidate() const override;
    bool watch_editing() override;
    void set_enabled(bool enabled) override;
    void set_tooltip(const QString& text) override;

    // The fields this pass declared, in order, and how many keyless identities it used.
    const QList<Field*>& declared() const { return declared_; }
    qsizetype anonymous_used() const { return anonymous_used_; }

private:
    // The next keyless element's field of type T, kept or made.
    template <typename T>
    T* anonymous(const char* label);
    // Adds field to the open container and to this pass's list.
    void place(Field* field, const char* label);

    Surface::Impl& surface_;
    QList<Container*> open_;
    QList<Field*> declared_;
    qsizetype anonymous_used_ = 0;
    Field* last_ = nullptr;
};

} // namespace luma::lui
