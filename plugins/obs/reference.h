// A node's reference to a scene or an input of OBS: none, a free-form expression, or a model
// id, which stays valid across OBS's renames and restarts. Main thread.
//
// Stored under "!scene" / "!source": an int while the page is open (the select field keeps
// it), a name in saved projects ("" none, "*" free form), so that a project opens against
// any OBS; the expression lives under the key followed by ".expr".
#pragma once

#include "obs_model.h"

#include "luma.h"

#include <QByteArray>

namespace obs {

struct Reference {
    static constexpr int none = -1;
    static constexpr int free_form = -2;

    int id = none;
    QByteArray expression; // free form only

    bool is_set() const { return id != none; }
};

// What a picker chooses from and how its page rows read.
struct ReferenceKind {
    const char* key;         // "!scene" / "!source"
    bool scenes;             // the scene table, else the input table
    const char* label;       // "Obs.Scene", "Obs.Source", "Obs.Input"
    const char* extra;       // the option with value -1: "Obs.Scene.None", "Obs.Scene.Any" …
    const char* free_form;   // "Obs.Scene.Freeform" / "Obs.Source.Freeform"
    const char* unknown;     // "Obs.Scene.Unknown.%1" / "Obs.Source.Unknown.%1"
    const char* name_label;  // "Obs.Scene.Name" / "Obs.Source.Name"
    const char* name_default; // "Obs.Scene.Default" / "Obs.Source.Default"
};

extern const ReferenceKind scene_reference;
extern const ReferenceKind any_scene_reference;
extern const ReferenceKind source_reference;
extern const ReferenceKind input_reference;

// The picker rows; returns the choice now on the page.
Reference pick(luma_ui* ui, const ObsModel& model, const ReferenceKind& kind,
               const Reference& current);
// From a stored name (or the int of an open page); an unknown name gets an absent entry.
Reference load_reference(luma_store* store, ObsModel& model, const ReferenceKind& kind);
// The same for "!source", after the retired key "source" of older versions.
Reference load_source_reference(luma_store* store, ObsModel& model, const ReferenceKind& kind);
void save_reference(luma_store* store, const ObsModel& model, const ReferenceKind& kind,
                    const Reference& reference);
// The text a node name shows: the expression, or the entry's current name; empty for none.
QByteArray label_of(const Reference& reference, const ObsModel& model, bool scenes);
// The name to send for this event: the expression's value, or the entry's current name.
QByteArray resolve(const Reference& reference, const ObsModel& model, bool scenes,
                   luma_event* event);
// A reference written by an older version: an int became "(unknown)", a string
// "scene/source" keeps what follows its first "/". Null when key holds neither.
QByteArray retired_reference(luma_store* store, const char* key);

} // namespace obs
