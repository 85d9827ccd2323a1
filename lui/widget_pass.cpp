/*
 * Builds a page's widgets in one pass over its declarations, reusing the fields the Surface kept
 * from the previous pass. Keyed calls find a field by its declared id. Keyless calls find it by
 * position in surface_.anonymous, so the n-th keyless element of each pass gets the same id. A
 * missing field, or one of another class, is made and adopted, then placed under the innermost
 * open container. last_ is the latest placed non-container field, the target of the flag,
 * enablement and tooltip calls that follow.
 */
#include "widget_pass.h"

#include "choice_fields.h"
#include "color_field.h"
#include "file_picker_field.h"
#include "hotkey_field.h"
#include "plain_fields.h"
#include "select_rack_field.h"
#include "spin_fields.h"

#include <QUuid>

namespace luma::lui {

namespace {

// Calls visit.template operator()<T>() with the field class T of kind.
template <typename Visit>
auto visit_kind(FieldKind kind, Visit&& visit)
{
    switch (kind) {
    case FieldKind::Checkbox: return visit.template operator()<CheckboxField>();
    case FieldKind::RadioGroup: return visit.template operator()<RadioGroupField>();
    case FieldKind::List: return visit.template operator()<ListField>();
    case FieldKind::Select: return visit.template operator()<SelectField>();
    case FieldKind::SelectRack: return visit.template operator()<SelectRackField>();
    case FieldKind::Text: return visit.template operator()<TextField>();
    case FieldKind::TextArea: return visit.template operator()<TextAreaField>();
    case FieldKind::File: return visit.template operator()<FilePickerField>();
    case FieldKind::Slider: return visit.template operator()<SliderField>();
    case FieldKind::Integer: return visit.template operator()<IntField>();
    case FieldKind::Floating: return visit.template operator()<FloatField>();
    case FieldKind::Color: return visit.template operator()<ColorField>();
    case FieldKind::Hotkey: return visit.template operator()<HotkeyField>();
    }
    // Reached only for a value outside the listed kinds; it yields the checkbox class so that
    // every path returns the same deduced type.
    return visit.template operator()<CheckboxField>();
}

// The call's arguments beyond key and label, for the kinds that take any.
void apply(Field&, const FieldArgs&) {}
// Overload resolution picks the most derived match, so kinds without their own overload fall to
// the empty Field& one; these three kinds need args.options to be non-null.
void apply(RadioGroupField& field, const FieldArgs& args) { field.set_options(args.options->texts); }
void apply(ListField& field, const FieldArgs& args) { field.set_options(*args.options); }
void apply(SelectField& field, const FieldArgs& args) { field.set_options(*args.options); }
void apply(FilePickerField& field, const FieldArgs& args) { field.set_mode(args.mode, args.filter); }
void apply(SliderField& field, const FieldArgs& args)
{
    field.set_range(args.minimum, args.maximum, args.step);
}
void apply(IntField& field, const FieldArgs& args) { field.set_range(args.minimum, args.maximum); }
void apply(FloatField& field, const FieldArgs& args) { field.set_range(args.low, args.high); }

} // namespace

model::Property* WidgetPass::kept(FieldKind kind, const QString& id) const
{
    // qobject_cast yields null when the kept field has another class, so after a kind change no
    // property is reported.
    return visit_kind(kind, [&]<typename T>() -> model::Property* {
        const auto* field = qobject_cast<T*>(surface_.find(id));
        return field ? field->property() : nullptr;
    });
}

void WidgetPass::keyed(FieldKind kind, const QString& id, model::Property& property,
                       const char* label, const FieldArgs& args)
{
    // Cleared first: place() sets it again only for a non-Container field, so otherwise no earlier
    // field stays the target.
    last_ = nullptr;
    Field* placed = visit_kind(kind, [&]<typename T>() -> Field* {
        auto* field = qobject_cast<T*>(surface_.find(id));
        // A missing id, or a kept field of another class, gets a new field under the same id.
        if (!field) {
            // SelectRackField is the only class whose constructor also takes the racks argument.
            if constexpr (std::is_same_v<T, SelectRackField>)
                field = new T(id, property, surface_.editing, args.racks);
            else
                field = new T(id, property, surface_.editing);
            surface_.adopt(field);
        }
        // Runs on kept fields too, so changed options, ranges or modes reach widgets made in an
        // earlier pass.
        apply(*field, args);
        return field;
    });
    place(placed, label);
}

template <typename T>
T* WidgetPass::anonymous(const char* label)
{
    QStringList& ids = surface_.anonymous;
    // Once this pass has used every stored id, it appends a new one: "anonymous." plus a random
    // UUID in 32 hex digits. Example: with ids a and b stored, a pass with three keyless elements
    // uses a, b and a new third id.
    if (anonymous_used_ == ids.size())
        ids << QStringLiteral("anonymous.") + QUuid::createUuid().toString(QUuid::Id128);
    const QString& id = ids[anonymous_used_++];
    // Identity is by position: if the element at this position changes type, the cast fails and a
    // new field is made under the same id.
    auto* field = qobject_cast<T*>(surface_.find(id));
    if (!field) {
        field = new T(id, surface_.editing);
        surface_.adopt(field);
    }
    place(field, label);
    return field;
}

void WidgetPass::keyless(KeylessKind kind, const char* label, const char* text)
{
    last_ = nullptr;
    switch (kind) {
    case KeylessKind::Label:
        // The text is set on every pass, on kept and new fields alike.
        anonymous<LabelField>(label)->set_text(text);
        break;
    case KeylessKind::Spacer:
        anonymous<SpacerField>(label);
        break;
    case KeylessKind::Separator:
        anonymous<SeparatorField>(label);
        break;
    case KeylessKind::Button:
        anonymous<ButtonField>(label)->set_text(text);
        break;
    }
}

void WidgetPass::place(Field* field, const char* label)
{
    field->set_label(label);
    (open_.isEmpty() ? &surface_.root : open_.last())->add_child(field);
    // Containers are listed too, in declaration order.
    declared_ << field;
    // Containers have no field state: the last declared field stays what it was.
    if (!qobject_cast<Container*>(field))
        last_ = field;
}

void WidgetPass::start_group(const char* title)
{
    // A group takes no label; its title is set again on every pass.
    auto* group = anonymous<GroupContainer>(nullptr);
    group->set_title(title);
    // Fields placed from here on go inside the group until end_container.
    open_ << group;
}

void WidgetPass::start_columns(const char* label)
{
    open_ << anonymous<ColumnContainer>(label);
}

void WidgetPass::end_container()
{
    // An end with no open container is ignored; a container is laid out only when it is closed,
    // after all its children were placed.
    if (!open_.isEmpty())
        open_.takeLast()->lay_out();
}

void WidgetPass::set_flags(uint32_t flags)
{
    // Replaces the target's flags; with no target the call does nothing.
    if (last_)
        last_->set_flags(flags);
}

bool WidgetPass::did_invalidate() const { return last_ && last_->did_invalidate(); }

bool WidgetPass::watch_editing()
{
    if (!last_)
        return false;
    // Adds the focus flags to those already set rather than replacing them, then reports whether
    // the field is being edited; false with no target.
    last_->set_flags(last_->flags() | FocusGained | FocusLost);
    return last_->editing();
}

void WidgetPass::set_enabled(bool enabled)
{
    if (last_)
        last_->set_enabled(enabled);
}

void WidgetPass::set_tooltip(const QString& text)
{
    if (last_)
        last_->set_tooltip(text);
}

} // namespace luma::lui
