/*
 * Converts a node's scene or input reference between three forms: a picker row on an open page, an
 * int or name in the store, and the name sent to OBS. pick builds the select options from the
 * model's ids and returns the page's choice. load_reference reads either the int left by an open
 * page or a saved name, adding unknown names to the model, and always writes an int back.
 * save_reference writes a name again. label_of and resolve read the entry's current name; for free
 * form, resolve evaluates the expression for each event. load_source_reference first folds the
 * retired "source" key into "!source".
 */
#include "reference.h"

#include "sdk/plugin.h"

#include <QByteArrayList>

namespace obs {

using luma::sdk::tr;

// The fields follow ReferenceKind's order: key, scenes flag, label, extra, free form, unknown,
// name label, name default. scene_reference and any_scene_reference share the key "!scene" and
// differ only in the text of the -1 option, so both read and write the same stored value.
const ReferenceKind scene_reference{"!scene", true, "Obs.Scene", "Obs.Scene.None",
                                    "Obs.Scene.Freeform", "Obs.Scene.Unknown.%1",
                                    "Obs.Scene.Name", "Obs.Scene.Default"};
const ReferenceKind any_scene_reference{"!scene", true, "Obs.Scene", "Obs.Scene.Any",
                                        "Obs.Scene.Freeform", "Obs.Scene.Unknown.%1",
                                        "Obs.Scene.Name", "Obs.Scene.Default"};
// source_reference and input_reference both pick from the input table under "!source"; only their
// row label differs.
const ReferenceKind source_reference{"!source", false, "Obs.Source", "Obs.Source.None",
                                     "Obs.Source.Freeform", "Obs.Source.Unknown.%1",
                                     "Obs.Source.Name", "Obs.Source.Default"};
const ReferenceKind input_reference{"!source", false, "Obs.Input", "Obs.Source.None",
                                    "Obs.Source.Freeform", "Obs.Source.Unknown.%1",
                                    "Obs.Source.Name", "Obs.Source.Default"};

namespace {

// The table that a kind's scenes flag selects. Callers other than the option loop in pick check
// the result for null before using it.
const Entry* entry_of(const ObsModel& model, bool scenes, int id)
{
    return scenes ? model.scene(id) : model.input(id);
}

// E.g. "!scene" gives "!scene.expr", the key under which a free-form expression is stored next to
// the reference itself.
QByteArray expression_key(const ReferenceKind& kind)
{
    return QByteArray(kind.key) + ".expr";
}

} // namespace

Reference pick(luma_ui* ui, const ObsModel& model, const ReferenceKind& kind,
               const Reference& current)
{
    // The two fixed options come first, free form (-2) and then the kind's extra text for none
    // (-1), followed by one option per model id in the model's order.
    QByteArrayList texts{tr(kind.free_form), tr(kind.extra)};
    QList<int32_t> values{Reference::free_form, Reference::none};
    for (int id : kind.scenes ? model.scene_ids() : model.input_ids()) {
        texts << entry_of(model, kind.scenes, id)->name;
        values << id;
    }
    // A current id that the model's list no longer offers still gets its own option, so the node's
    // present choice stays selectable. Its text is the kind's unknown pattern filled with the
    // entry's name, or with an empty name when the model has no entry.
    if (current.id >= 0 && !values.contains(current.id)) {
        luma_tr* text = luma::sdk::tr_arg(kind.unknown);
        const Entry* entry = entry_of(model, kind.scenes, current.id);
        luma_tr_str(text, entry ? entry->name.constData() : "");
        char* unknown = luma_tr_end(text);
        // The translated text is copied into texts here, before the SDK string is destroyed on the
        // next line.
        texts << unknown;
        luma_string_destroy(unknown);
        values << current.id;
    }
    // options points into texts, which is not changed again before lui_select reads the options;
    // std::as_const keeps the loop from detaching the list.
    QList<const char*> options;
    for (const QByteArray& text : std::as_const(texts))
        options << text.constData();

    Reference chosen;
    chosen.id = lui_select(ui, kind.key, tr(kind.label), options.constData(), values.constData(),
                           options.size(), Reference::none);
    // The expression field exists only while free form is selected, and its value is read back
    // each time the page is built.
    if (chosen.id == Reference::free_form)
        chosen.expression = lui_text(ui, expression_key(kind).constData(), tr(kind.name_label),
                                     tr(kind.name_default));
    return chosen;
}

Reference load_reference(luma_store* store, ObsModel& model, const ReferenceKind& kind)
{
    Reference reference;
    // An int takes precedence over a string because an open page's select field writes one. A
    // saved project holds only the name: "*" becomes free form, an empty name stays none, and any
    // other name is looked up or added in the model.
    if (luma_store_has_int(store, kind.key)) {
        // A page was open: the select field's value.
        reference.id = luma_store_get_int(store, kind.key);
    } else if (luma_store_has_string(store, kind.key)) {
        const QByteArray name = luma_store_get_string(store, kind.key);
        if (name == "*")
            reference.id = Reference::free_form;
        else if (!name.isEmpty())
            reference.id = kind.scenes ? model.ensure_scene(name) : model.ensure_input(name);
    }
    if (reference.id == Reference::free_form)
        reference.expression = luma_store_get_string(store, expression_key(kind).constData());
    // Writing the int back, even none (-1), replaces the saved name, so a page built later starts
    // on the same id.
    luma_store_set_int(store, kind.key, reference.id);
    return reference;
}

// Free form is saved as "*" plus its expression; an id is saved as its entry's current name; none,
// or an id without an entry, is saved as an empty string.
void save_reference(luma_store* store, const ObsModel& model, const ReferenceKind& kind,
                    const Reference& reference)
{
    QByteArray text;
    if (reference.id == Reference::free_form) {
        text = "*";
        luma_store_set_string(store, expression_key(kind).constData(), reference.expression.constData());
    } else if (const Entry* entry = entry_of(model, kind.scenes, reference.id)) {
        text = entry->name;
    }
    luma_store_set_string(store, kind.key, text.constData());
}

QByteArray label_of(const Reference& reference, const ObsModel& model, bool scenes)
{
    if (reference.id == Reference::free_form)
        return reference.expression;
    const Entry* entry = entry_of(model, scenes, reference.id);
    return entry ? entry->name : QByteArray();
}

// Only free form uses event: the host evaluates the expression against it on every call, and its
// string is copied into name before being destroyed.
QByteArray resolve(const Reference& reference, const ObsModel& model, bool scenes,
                   luma_event* event)
{
    if (reference.id != Reference::free_form)
        return label_of(reference, model, scenes);
    char* value = luma_expression(reference.expression.constData(), event);
    const QByteArray name(value);
    luma_string_destroy(value);
    return name;
}

Reference load_source_reference(luma_store* store, ObsModel& model, const ReferenceKind& kind)
{
    // A node store reads "source" through to "!source" when it is missing, and back. Marking
    // "!source" tells whether the retired key really holds a value: a name with a "/" in it
    // must not be cut as a retired one on every load.
    const bool had_int = luma_store_has_int(store, kind.key);
    // Both forms are read before the marker overwrites "!source", so the original value can be
    // restored in whichever form it had.
    const int32_t old_int = had_int ? luma_store_get_int(store, kind.key) : 0;
    const QByteArray old_text = luma_store_get_string(store, kind.key);
    constexpr char marker[] = "\x7f";
    luma_store_set_string(store, kind.key, marker);
    // Only the marker reads back when "source" itself is missing.
    const bool has_retired = !luma_store_has_string(store, "source") ||
                             QByteArray(luma_store_get_string(store, "source")) != marker;
    // With a retired value, the trimmed text from "source" replaces "!source"; otherwise the saved
    // int or string goes back unchanged. load_reference then sees the same store either way.
    if (has_retired)
        luma_store_set_string(store, kind.key, retired_reference(store, "source").constData());
    else if (had_int)
        luma_store_set_int(store, kind.key, old_int);
    else
        luma_store_set_string(store, kind.key, old_text.constData());
    return load_reference(store, model, kind);
}

// An int anywhere under key gives "(unknown)". Only the first "/" counts, so "a/b/c" gives "b/c",
// and text without a "/" is returned whole.
QByteArray retired_reference(luma_store* store, const char* key)
{
    if (luma_store_has_int(store, key))
        return "(unknown)";
    if (!luma_store_has_string(store, key))
        return {};
    const QByteArray text = luma_store_get_string(store, key);
    const qsizetype slash = text.indexOf('/');
    return slash < 0 ? text : text.mid(slash + 1);
}

} // namespace obs
