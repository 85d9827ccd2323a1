/*
 * Carries one pass of the lui_* calls. Each keyed call turns its key into a full id, finds or
 * creates its property, registers it with the declarations and, when there are widgets, hands the
 * field to them. Keyless calls only count a declaration and forward to the widgets. The
 * constructor begins the declarations' pass and finish ends it, so finish has to follow the
 * builder's calls. The open_ counter keeps groups and columns balanced: an unmatched end is
 * ignored, and containers still open are closed in finish.
 */
#include "generate_context.h"

#include "stored_value.h"

#include "engine/handles.h"
#include "engine/project_manager.h"

namespace luma::lui {

GenerateContext::GenerateContext(Declarations& declarations, PassWidgets* widgets,
                                 QString prefix)
    : declarations_(declarations), widgets_(widgets), prefix_(std::move(prefix))
{
    // Paired with end_pass in finish; every declaration of this context belongs to the pass begun
    // here.
    declarations_.begin_pass();
}

QString GenerateContext::full_key(const char* key) const
{
    // Null, empty and "!"-led keys are taken as written; any other key gets the prefix, e.g.
    // prefix "a." with "size" gives "a.size", while "!size" stays "!size".
    const bool as_written = !key || key[0] == '\0' || key[0] == '!';
    return as_written ? QString::fromUtf8(key) : prefix_ + QString::fromUtf8(key);
}

// Returns the collection's property for id, creating it when new; an existing property keeps its
// value and def is dropped.
model::Property& GenerateContext::property_for(const QString& id, model::PropertyValue def) const
{
    model::PropertyCollection& collection = declarations_.collection();
    if (model::Property* property = collection.find(id))
        return *property;
    // A value stored under the key's other spelling ("!key" or prefix + "key") carries over.
    const QString twin = id.startsWith(u'!') ? prefix_ + id.mid(1) : u'!' + id.mid(prefix_.size());
    // Looked up before find_or_create; only its value is copied, and the twin stays in the
    // collection.
    const model::Property* earlier = collection.find(twin);
    model::Property& property = *collection.find_or_create(id);
    property.set(earlier ? earlier->value() : std::move(def));
    return property;
}

model::Property* GenerateContext::declare(FieldKind kind, const char* key, const char* label,
                                          model::PropertyValue def, const FieldArgs& args)
{
    const QString id = full_key(key);
    // On a shown page the widgets may return the property they kept from the last pass for this
    // kind and id, which takes the place of the collection lookup.
    model::Property* kept = widgets_ ? widgets_->kept(kind, id) : nullptr;
    model::Property& property = kept ? *kept : property_for(id, std::move(def));
    // A refused declaration (key already declared this pass) is logged once per page and yields
    // null, so the calling lui_* method returns its own default.
    if (!declarations_.declare(property, change_mode(kind))) {
        declarations_.warn_once(QStringLiteral("key %1 declared twice in one pass; the second "
                                               "declaration is ignored").arg(id));
        return nullptr;
    }
    // Runs on every pass, with or without widgets and before the widgets see the property, so the
    // value read back is one of the options; only select passes FieldKind::Select and it always
    // sets args.options.
    if (kind == FieldKind::Select)
        apply_select_fallback(property, args.options->values);
    if (widgets_)
        widgets_->keyed(kind, id, property, label, args);
    return &property;
}

// Keyless items have no property: the declarations only count them, and without widgets nothing
// else happens.
void GenerateContext::declare_keyless(KeylessKind kind, const char* label, const char* text)
{
    declarations_.declare_keyless();
    if (widgets_)
        widgets_->keyless(kind, label, text);
}

// A null property (a repeated key) gives the call's default, or "" for a null default; a stored
// value that is not a string also reads as "".
const char* GenerateContext::stored_text(model::Property* property, const char* def) const
{
    if (!property)
        return def ? def : "";
    const model::PropertyValue& value = property->value();
    return value.kind() == model::ValueKind::String ? value.as_string().constData() : "";
}

// The flags go to the widgets' latest field and overwrite whatever the declarations recorded for
// their latest declaration, if any.
void GenerateContext::set_invalidate_mode(uint32_t flags)
{
    if (widgets_)
        widgets_->set_flags(flags);
    if (uint32_t* recorded = declarations_.last_flags())
        *recorded = flags;
}

// An invalidation reported by the widgets counts as well as one the declarations recorded for
// their latest declaration.
bool GenerateContext::did_invalidate() const
{
    return (widgets_ && widgets_->did_invalidate()) || declarations_.last_asked();
}

// Even without widgets, asking adds FocusGained and FocusLost to the latest declaration's recorded
// flags; the answer itself comes only from the widgets, so a page without them always reads false.
bool GenerateContext::is_editing()
{
    if (uint32_t* recorded = declarations_.last_flags())
        *recorded |= FocusGained | FocusLost;
    return widgets_ && widgets_->watch_editing();
}

void GenerateContext::set_enabled(bool enabled)
{
    if (widgets_)
        widgets_->set_enabled(enabled);
}

void GenerateContext::set_tooltip(const QString& text)
{
    if (widgets_)
        widgets_->set_tooltip(text);
}

// The handle is taken to be a GenerateContext, as handed out to builders; a null handle does
// nothing.
void set_tooltip(luma_ui* ui, const QString& text)
{
    if (ui)
        reinterpret_cast<GenerateContext*>(ui)->set_tooltip(text);
}

// Counted even without widgets, so the balance check in end_container and finish runs on every
// pass.
void GenerateContext::start_group(const char* title)
{
    ++open_;
    if (widgets_)
        widgets_->start_group(title);
}

void GenerateContext::start_columns(const char* label)
{
    ++open_;
    if (widgets_)
        widgets_->start_columns(label);
}

void GenerateContext::end_container()
{
    // An end with nothing open is logged once and reaches neither the counter nor the widgets.
    if (open_ == 0) {
        declarations_.warn_once(QStringLiteral("end of a group or columns without an open one; "
                                               "ignored"));
        return;
    }
    --open_;
    if (widgets_)
        widgets_->end_container();
}

// E.g. two groups left open log one warning naming 2, then two end_container calls reach the
// widgets and open_ returns to 0 before the pass ends.
void GenerateContext::finish()
{
    if (open_ > 0)
        declarations_.warn_once(QStringLiteral("%1 group(s) or columns left open; closed at the "
                                               "end of the pass").arg(open_));
    for (; open_ > 0; --open_) {
        if (widgets_)
            widgets_->end_container();
    }
    declarations_.end_pass();
}

void GenerateContext::label(const char* label, const char* text)
{
    declare_keyless(KeylessKind::Label, label, text);
}

void GenerateContext::spacer() { declare_keyless(KeylessKind::Spacer, nullptr); }

void GenerateContext::separator() { declare_keyless(KeylessKind::Separator, nullptr); }

// Only a shown page can report a press; without widgets this always returns false.
bool GenerateContext::button(const char* label, const char* text)
{
    declare_keyless(KeylessKind::Button, label, text);
    return widgets_ && widgets_->did_invalidate();
}

// As in every keyed call below, a null property from declare means the key was declared already
// this pass, and def is returned instead of a stored value.
bool GenerateContext::checkbox(const char* key, const char* label, bool def)
{
    model::Property* box = declare(FieldKind::Checkbox, key, label,
                                   model::PropertyValue::boolean(def));
    return box ? stored_bool(*box) : def;
}

int32_t GenerateContext::radio_group(const char* key, const char* label,
                                     const char* const* options, int64_t count, int32_t def)
{
    // Radio groups pass no values, so the options are valued by index: 0, 1, 2, and so on.
    const Options choices = Options::from(options, nullptr, count);
    model::Property* group = declare(FieldKind::RadioGroup, key, label,
                                     model::PropertyValue::integer(def), {.options = &choices});
    return group ? stored_int(*group) : def;
}

int32_t GenerateContext::list(const char* key, const char* label, const char* const* options,
                              const int32_t* values, int64_t count, int32_t def)
{
    const Options choices = Options::from(options, values, count);
    model::Property* list = declare(FieldKind::List, key, label,
                                    model::PropertyValue::integer(def), {.options = &choices});
    return list ? stored_int(*list) : def;
}

int32_t GenerateContext::select(const char* key, const char* label, const char* const* options,
                                const int32_t* values, int64_t count, int32_t def)
{
    const Options choices = Options::from(options, values, count);
    model::Property* select = declare(FieldKind::Select, key, label,
                                      model::PropertyValue::integer(def), {.options = &choices});
    return select ? stored_int(*select) : def;
}

luma_rack* GenerateContext::select_rack(const char* key, const char* label)
{
    // Null when the page was made without racks; the field is still declared, but nothing is
    // returned.
    const engine::ProjectManager* racks = declarations_.racks();
    model::Property* select = declare(FieldKind::SelectRack, key, label,
                                      model::PropertyValue::rack({}),
                                      {.racks = racks ? &racks->project() : nullptr});
    if (!select || !racks)
        return nullptr;
    const QUuid chosen = stored_rack(*select);
    // A null id means no rack was chosen; otherwise the chosen rack's manager is returned as a
    // handle.
    return chosen.isNull() ? nullptr : engine::to_handle(racks->rack_manager(chosen));
}

const char* GenerateContext::text(const char* key, const char* label, const char* def)
{
    // A null def is stored as an empty string, while stored_text still receives the original def
    // for the repeated-key case.
    const QByteArray initial(def ? def : "");
    return stored_text(
        declare(FieldKind::Text, key, label, model::PropertyValue::string(initial)), def);
}

const char* GenerateContext::text_area(const char* key, const char* label, const char* def)
{
    const QByteArray initial(def ? def : "");
    return stored_text(
        declare(FieldKind::TextArea, key, label, model::PropertyValue::string(initial)), def);
}

const char* GenerateContext::file(const char* key, const char* label, FileMode mode,
                                  const char* filter, const char* def)
{
    const QByteArray initial(def ? def : "");
    return stored_text(declare(FieldKind::File, key, label, model::PropertyValue::string(initial),
                               {.mode = mode, .filter = filter}),
                       def);
}

int32_t GenerateContext::slider(const char* key, const char* label, int32_t def, int32_t minimum,
                                int32_t maximum, int32_t step)
{
    // The range and step go to the widgets only; the value read back is not clamped here.
    model::Property* slider = declare(FieldKind::Slider, key, label,
                                      model::PropertyValue::integer(def),
                                      {.minimum = minimum, .maximum = maximum, .step = step});
    return slider ? stored_int(*slider) : def;
}

int32_t GenerateContext::integer(const char* key, const char* label, int32_t def,
                                 int32_t minimum, int32_t maximum)
{
    model::Property* spin = declare(FieldKind::Integer, key, label,
                                    model::PropertyValue::integer(def),
                                    {.minimum = minimum, .maximum = maximum});
    return spin ? stored_int(*spin) : def;
}

double GenerateContext::floating(const char* key, const char* label, double def, double minimum,
                                 double maximum)
{
    // Floating-point bounds travel in low and high rather than in the integer minimum and maximum.
    model::Property* spin = declare(FieldKind::Floating, key, label,
                                    model::PropertyValue::floating(def),
                                    {.low = minimum, .high = maximum});
    return spin ? stored_float(*spin) : def;
}

luma_color GenerateContext::color(const char* key, const char* label, luma_color def)
{
    // Only red, green and blue are stored and returned.
    model::Property* field = declare(FieldKind::Color, key, label,
                                     model::PropertyValue::color({def.red, def.green, def.blue}));
    if (!field)
        return def;
    const model::Color stored = stored_color(*field);
    return {stored.red, stored.green, stored.blue};
}

const char* GenerateContext::hotkey(const char* key, const char* label, const char* def)
{
    const QByteArray initial(def ? def : "");
    // The stored text is the portable hotkey text that the hotkey field writes.
    return stored_text(
        declare(FieldKind::Hotkey, key, label, model::PropertyValue::string(initial)), def);
}

} // namespace luma::lui
