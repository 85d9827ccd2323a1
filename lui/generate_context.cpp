#include "generate_context.h"

#include "choice_fields.h"
#include "color_field.h"
#include "hotkey_field.h"
#include "plain_fields.h"
#include "select_rack_field.h"
#include "spin_fields.h"

#include "engine/handles.h"
#include "engine/project_manager.h"

#include <QUuid>

namespace luma::lui {

GenerateContext::GenerateContext(Declarations& declarations, Surface::Impl* surface,
                                 QString prefix)
    : declarations_(declarations), surface_(surface), prefix_(std::move(prefix))
{
    declarations_.begin_pass();
}

QString GenerateContext::full_key(const char* key) const
{
    const bool as_written = !key || key[0] == '\0' || key[0] == '!';
    return as_written ? QString::fromUtf8(key) : prefix_ + QString::fromUtf8(key);
}

model::Property& GenerateContext::property_for(const QString& id, model::PropertyValue def) const
{
    model::PropertyCollection& collection = declarations_.collection();
    if (model::Property* property = collection.find(id))
        return *property;
    // A value stored under the key's other spelling ("!key" or prefix + "key") carries over.
    const QString twin = id.startsWith(u'!') ? prefix_ + id.mid(1) : u'!' + id.mid(prefix_.size());
    const model::Property* earlier = collection.find(twin);
    model::Property& property = *collection.find_or_create(id);
    property.set(earlier ? earlier->value() : std::move(def));
    return property;
}

template <typename T, typename... Extra>
GenerateContext::Declared<T> GenerateContext::declare(const char* key, const char* label,
                                                      model::PropertyValue def, Extra&&... extra)
{
    const QString id = full_key(key);
    auto* field = surface_ ? qobject_cast<T*>(surface_->find(id)) : nullptr;
    model::Property& property = field ? *field->property() : property_for(id, std::move(def));
    if (!declarations_.declare(property, T::change_mode)) {
        declarations_.warn_once(QStringLiteral("key %1 declared twice in one pass; the second "
                                               "declaration is ignored").arg(id));
        return {};
    }
    last_ = nullptr;
    if (!surface_)
        return {&property};
    if (!field) {
        field = new T(id, property, surface_->editing, std::forward<Extra>(extra)...);
        surface_->adopt(field);
    }
    place(field, label);
    return {&property, field};
}

template <typename T>
T* GenerateContext::declare_anonymous(const char* label)
{
    // Containers have no field state: the last declared field stays what it was.
    if constexpr (!std::is_base_of_v<Container, T>) {
        declarations_.declare_keyless();
        last_ = nullptr;
    }
    if (!surface_)
        return nullptr;
    QStringList& ids = surface_->anonymous;
    if (anonymous_used_ == ids.size())
        ids << QStringLiteral("anonymous.") + QUuid::createUuid().toString(QUuid::Id128);
    const QString& id = ids[anonymous_used_++];
    auto* field = qobject_cast<T*>(surface_->find(id));
    if (!field) {
        field = new T(id, surface_->editing);
        surface_->adopt(field);
    }
    place(field, label);
    return field;
}

void GenerateContext::place(Field* field, const char* label)
{
    field->set_label(label);
    (open_.isEmpty() ? &surface_->root : open_.last())->add_child(field);
    declared_ << field;
    if (!qobject_cast<Container*>(field))
        last_ = field;
}

const char* GenerateContext::stored_text(model::Property* property, const char* def) const
{
    if (!property)
        return def ? def : "";
    const model::PropertyValue& value = property->value();
    return value.kind() == model::ValueKind::String ? value.as_string().constData() : "";
}

void GenerateContext::set_invalidate_mode(uint32_t flags)
{
    if (last_)
        last_->set_flags(flags);
    if (uint32_t* recorded = declarations_.last_flags())
        *recorded = flags;
}

bool GenerateContext::did_invalidate() const
{
    return (last_ && last_->did_invalidate()) || declarations_.last_asked();
}

bool GenerateContext::is_editing()
{
    constexpr uint32_t focus = Field::FocusGained | Field::FocusLost;
    if (uint32_t* recorded = declarations_.last_flags())
        *recorded |= focus;
    if (!last_)
        return false;
    last_->set_flags(last_->flags() | focus);
    return last_->editing();
}

void GenerateContext::set_enabled(bool enabled)
{
    if (last_)
        last_->set_enabled(enabled);
}

void GenerateContext::set_tooltip(const QString& text)
{
    if (last_)
        last_->set_tooltip(text);
}

void set_tooltip(luma_ui* ui, const QString& text)
{
    if (ui)
        reinterpret_cast<GenerateContext*>(ui)->set_tooltip(text);
}

void GenerateContext::start_container(Container* container)
{
    open_ << container;
}

void GenerateContext::start_group(const char* title)
{
    auto* group = declare_anonymous<GroupContainer>(nullptr);
    if (group)
        group->set_title(title);
    start_container(group);
}

void GenerateContext::start_columns(const char* label)
{
    start_container(declare_anonymous<ColumnContainer>(label));
}

void GenerateContext::end_container()
{
    if (open_.isEmpty()) {
        declarations_.warn_once(QStringLiteral("end of a group or columns without an open one; "
                                               "ignored"));
        return;
    }
    if (Container* container = open_.takeLast())
        container->lay_out();
}

void GenerateContext::finish()
{
    if (!open_.isEmpty())
        declarations_.warn_once(QStringLiteral("%1 group(s) or columns left open; closed at the "
                                               "end of the pass").arg(open_.size()));
    while (!open_.isEmpty()) {
        if (Container* container = open_.takeLast())
            container->lay_out();
    }
    declarations_.end_pass();
}

void GenerateContext::label(const char* label, const char* text)
{
    if (auto* field = declare_anonymous<LabelField>(label))
        field->set_text(text);
}

void GenerateContext::spacer() { declare_anonymous<SpacerField>(nullptr); }

void GenerateContext::separator() { declare_anonymous<SeparatorField>(nullptr); }

bool GenerateContext::button(const char* label, const char* text)
{
    auto* button = declare_anonymous<ButtonField>(label);
    if (!button)
        return false;
    button->set_text(text);
    return button->did_invalidate();
}

bool GenerateContext::checkbox(const char* key, const char* label, bool def)
{
    const auto box = declare<CheckboxField>(key, label, model::PropertyValue::boolean(def));
    return box.property ? stored_bool(*box.property) : def;
}

int32_t GenerateContext::radio_group(const char* key, const char* label,
                                     const char* const* options, int64_t count, int32_t def)
{
    const auto group = declare<RadioGroupField>(key, label, model::PropertyValue::integer(def));
    if (!group.property)
        return def;
    if (group.field)
        group.field->set_options(Options::from(options, nullptr, count).texts);
    return stored_int(*group.property);
}

int32_t GenerateContext::list(const char* key, const char* label, const char* const* options,
                              const int32_t* values, int64_t count, int32_t def)
{
    const auto list = declare<ListField>(key, label, model::PropertyValue::integer(def));
    if (!list.property)
        return def;
    if (list.field)
        list.field->set_options(Options::from(options, values, count));
    return stored_int(*list.property);
}

int32_t GenerateContext::select(const char* key, const char* label, const char* const* options,
                                const int32_t* values, int64_t count, int32_t def)
{
    const auto select = declare<SelectField>(key, label, model::PropertyValue::integer(def));
    if (!select.property)
        return def;
    Options choices = Options::from(options, values, count);
    apply_select_fallback(*select.property, choices.values);
    if (select.field)
        select.field->set_options(std::move(choices));
    return stored_int(*select.property);
}

luma_rack* GenerateContext::select_rack(const char* key, const char* label)
{
    const engine::ProjectManager* racks = declarations_.racks();
    const auto select = declare<SelectRackField>(key, label, model::PropertyValue::rack({}),
                                                 racks ? &racks->project() : nullptr);
    if (!select.property || !racks)
        return nullptr;
    const QUuid chosen = stored_rack(*select.property);
    return chosen.isNull() ? nullptr : engine::to_handle(racks->rack_manager(chosen));
}

const char* GenerateContext::text(const char* key, const char* label, const char* def)
{
    const QByteArray initial(def ? def : "");
    return stored_text(
        declare<TextField>(key, label, model::PropertyValue::string(initial)).property, def);
}

const char* GenerateContext::text_area(const char* key, const char* label, const char* def)
{
    const QByteArray initial(def ? def : "");
    return stored_text(
        declare<TextAreaField>(key, label, model::PropertyValue::string(initial)).property, def);
}

const char* GenerateContext::file(const char* key, const char* label, FilePickerField::Mode mode,
                                  const char* filter, const char* def)
{
    const QByteArray initial(def ? def : "");
    const auto picker = declare<FilePickerField>(key, label, model::PropertyValue::string(initial));
    if (picker.field)
        picker.field->set_mode(mode, filter);
    return stored_text(picker.property, def);
}

int32_t GenerateContext::slider(const char* key, const char* label, int32_t def, int32_t minimum,
                                int32_t maximum, int32_t step)
{
    const auto slider = declare<SliderField>(key, label, model::PropertyValue::integer(def));
    if (!slider.property)
        return def;
    if (slider.field)
        slider.field->set_range(minimum, maximum, step);
    return stored_int(*slider.property);
}

int32_t GenerateContext::integer(const char* key, const char* label, int32_t def,
                                 int32_t minimum, int32_t maximum)
{
    const auto spin = declare<IntField>(key, label, model::PropertyValue::integer(def));
    if (!spin.property)
        return def;
    if (spin.field)
        spin.field->set_range(minimum, maximum);
    return stored_int(*spin.property);
}

double GenerateContext::floating(const char* key, const char* label, double def, double minimum,
                                 double maximum)
{
    const auto spin = declare<FloatField>(key, label, model::PropertyValue::floating(def));
    if (!spin.property)
        return def;
    if (spin.field)
        spin.field->set_range(minimum, maximum);
    return stored_float(*spin.property);
}

luma_color GenerateContext::color(const char* key, const char* label, luma_color def)
{
    const auto field = declare<ColorField>(
        key, label, model::PropertyValue::color({def.red, def.green, def.blue}));
    if (!field.property)
        return def;
    const model::Color stored = stored_color(*field.property);
    return {stored.red, stored.green, stored.blue};
}

const char* GenerateContext::hotkey(const char* key, const char* label, const char* def)
{
    const QByteArray initial(def ? def : "");
    return stored_text(
        declare<HotkeyField>(key, label, model::PropertyValue::string(initial)).property, def);
}

} // namespace luma::lui
