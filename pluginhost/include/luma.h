/*
 * luma.h - the plugin interface of Lumawell, interface version 1.
 *
 * Plain C (C99 or C++), shared by the executable and every plugin. The executable exports
 * the luma_* and lui_* functions; plugins export lplugin_* entry points.
 *
 * Threads: every call is made on the main thread ([main-thread]) unless its comment says
 * [thread-safe].
 * Ownership: strings the host returns are borrowed unless a comment says "owned by the
 * caller"; event handles handed to a plugin belong to it and are released exactly once
 * with luma_event_destroy.
 *
 * Families: types; plugin entry points (lplugin_*); node registration and nodes
 * (luma_register_*, luma_node_*); racks (luma_rack_*); events (luma_event_*); property
 * stores (luma_store_*); strings; plugin services (luma_plugin_*); translation
 * (luma_plugin_tr*, luma_tr_*); expressions (luma_expression*); page builder (lui_*).
 */
#ifndef LUMA_H
#define LUMA_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUMA_SDK_VERSION 1

/* LUMA_API marks what the executable exports; LUMA_ENTRY what a plugin exports. */
#if defined(__GNUC__)
#define LUMA_API __attribute__((visibility("default")))
#define LUMA_ENTRY __attribute__((visibility("default")))
#else
#define LUMA_API
#define LUMA_ENTRY
#endif

/* ---- Types ---------------------------------------------------------------------------- */

typedef struct luma_plugin luma_plugin; /* a plugin's host record; lives until unload */
typedef struct luma_load luma_load;   /* registration handle; valid during lplugin_load only */
typedef struct luma_node luma_node;   /* a node instance's host side; owned by the host */
typedef struct luma_sink luma_sink;   /* where events are posted; owned by the host */
typedef struct luma_event luma_event; /* one handle to a shared event record */
typedef struct luma_store luma_store; /* a property store; valid during the call it is given to */
typedef struct luma_ui luma_ui;       /* a page builder context; valid during the build call */
typedef struct luma_rack luma_rack;   /* a rack; owned by the host */
typedef struct luma_tr luma_tr;       /* a translation in the making; freed by luma_tr_end* */

typedef struct luma_vec2 {
    double x;
    double y;
} luma_vec2;

typedef struct luma_vec3 {
    double x;
    double y;
    double z;
} luma_vec3;

typedef struct luma_color {
    double red; /* 0.0 to 1.0, likewise green and blue */
    double green;
    double blue;
} luma_color;

/* Image bytes for an icon; decoded once when registered. */
typedef struct luma_icon {
    uint32_t format; /* 0 detect, 1 BMP, 2 GIF, 3 JPG, 4 JPEG, 5 PNG; others detect */
    const void* data;
    int64_t size; /* only the low 32 bits are read */
} luma_icon;

/* What a plugin says about itself. The host zero-fills it before lplugin_get_info and copies
 * every string right after, so the strings need only live during that call. */
typedef struct luma_plugin_info {
    const char* id;          /* must equal the name of the plugin's folder */
    const char* name;        /* display name; default category of its node kinds */
    const char* version;     /* dotted version number */
    const char* author;
    const char* contact;
    const char* description;
    const char* update_url;  /* plugins leave it NULL */
    const luma_icon* icon;   /* NULL: no icon; default icon of its node kinds */
} luma_plugin_info;

/* A node kind. Any callback may be NULL (the kind lacks that operation). The record and
 * its strings need only live during luma_register_node. Every callback runs on the main
 * thread. Event handles given to on_event and on_returned belong to the callee. */
typedef struct luma_node_def {
    const char* id;       /* unique kind id, e.g. "io.example.kind" */
    const char* name;     /* display name */
    const char* category; /* NULL: the plugin's display name */
    const luma_icon* icon; /* NULL: the plugin's icon */
    void* (*create)(luma_node* node);
    void (*destroy)(void* instance);
    /* buffer: caller-owned, 256 bytes, first byte 0; write at most 255 bytes and a NUL. */
    void (*name_of)(void* instance, char* buffer);
    uint32_t (*decoration)(void* instance);
    void (*build_ui)(void* instance, luma_ui* ui);
    void (*on_event)(void* instance, luma_event* event);
    void (*on_returned)(void* instance, luma_event* event);
    void (*load)(void* instance, luma_store* store);
    void (*save)(void* instance, luma_store* store);
} luma_node_def;

/* Turns nodes of a retired kind into nodes of a current kind. */
typedef struct luma_migration_def {
    const char* id; /* the retired kind id */
    void* context;  /* handed back to map unchanged */
    /* Rewrites the node's properties through store and writes the new kind id into new_id
     * (caller-owned, 256 bytes, first byte 0). Returns true on success. */
    bool (*map)(void* context, luma_store* store, char* new_id);
} luma_migration_def;

/* ---- Plugin entry points ---------------------------------------------------------------
 * [main-thread] Exported by every plugin; the three marked required must exist. Order:
 * sdk_version, set_handle, get_info at discovery; preferences (migrate_load, confirm);
 * load; postload; at exit unload. The executable exports the first two itself.
 */

/* Required. Returns LUMA_SDK_VERSION as the plugin was built. */
LUMA_API int32_t lplugin_sdk_version(void);
/* Required. Called once, before any other call; keep the handle for later calls. */
LUMA_API void lplugin_set_handle(luma_plugin* handle);
/* Required. Fills info. */
LUMA_ENTRY void lplugin_get_info(luma_plugin_info* info);
/* Registers node kinds and migrations with load. Returns 0 on success; anything else makes
 * the host drop the plugin and its registrations. */
LUMA_ENTRY int32_t lplugin_load(luma_load* load);
/* Called once every plugin has loaded. */
LUMA_ENTRY void lplugin_postload(void);
/* Called before the library is unloaded. */
LUMA_ENTRY void lplugin_unload(void);
/* Builds the plugin's preferences page; a plugin without it has no stored preferences. */
LUMA_ENTRY void lplugin_build_preferences(luma_ui* ui);
/* Reads the current preference values (after loading, before saving). */
LUMA_ENTRY void lplugin_confirm_preferences(luma_store* store);
/* Converts old keys once after the stored preferences are read. */
LUMA_ENTRY void lplugin_migrate_load_preferences(luma_store* store);
/* Writes the values to save into store, whose fallback holds the live values. */
LUMA_ENTRY void lplugin_migrate_save_preferences(luma_store* store);

/* ---- Node registration and nodes -------------------------------------------------------
 * [main-thread] Registration is valid only inside lplugin_load, with the handle it got;
 * conflicts are logged, not reported. Sinks returned are owned by the host and live as long
 * as the node.
 */

LUMA_API void luma_register_node(luma_load* load, const luma_node_def* def);
LUMA_API void luma_register_node_migration(luma_load* load, const luma_migration_def* def);
/* Asks the host to read the node's name again (name_of). */
LUMA_API void luma_node_invalidate_name(luma_node* node);
/* Asks the host to read the node's decoration bits again. */
LUMA_API void luma_node_invalidate_decoration(luma_node* node);
/* Asks the host to rebuild the node's property page (build_ui runs again). */
LUMA_API void luma_node_invalidate_properties(luma_node* node);
/* Posting here hands the event to the node's next sibling. Returns: borrowed. */
LUMA_API luma_sink* luma_node_parent_sink(luma_node* node);
/* Posting here sends the event into the node's own children. Returns: borrowed. */
LUMA_API luma_sink* luma_node_child_sink(luma_node* node);

/* ---- Racks ----------------------------------------------------------------------------- */

/* [main-thread] Returns: borrowed; valid until the rack is renamed or removed. */
LUMA_API const char* luma_rack_name(luma_rack* rack);
/* [main-thread] Posting here sends the event into the rack's top-level nodes.
 * Returns: borrowed; valid while the rack exists. */
LUMA_API luma_sink* luma_rack_sink(luma_rack* rack);

/* ---- Events ----------------------------------------------------------------------------
 * An event is a table of UTF-8 keys and values in insertion order. Handles share records;
 * a record is copied when a shared one is changed, so a posted or cloned event never
 * changes under another holder. All event functions are [thread-safe] for distinct handles.
 */

/* [thread-safe] Returns: owned by the caller; free with luma_event_destroy. */
LUMA_API luma_event* luma_event_create(void);
/* [thread-safe] Releases the handle; NULL does nothing. */
LUMA_API void luma_event_destroy(luma_event* ev);
/* [thread-safe] Sets key to value (NULL is ""); an existing key keeps its place. */
LUMA_API void luma_event_set(luma_event* ev, const char* key, const char* value);
/* [thread-safe] Returns: borrowed; valid until the handle's record changes. NULL if absent. */
LUMA_API const char* luma_event_get(luma_event* ev, const char* key);
/* [thread-safe] The number of keys. */
LUMA_API int64_t luma_event_count(luma_event* ev);
/* [thread-safe] Returns: borrowed, like luma_event_get. NULL when index >= count. */
LUMA_API const char* luma_event_get_key(luma_event* ev, uint64_t index);
/* [thread-safe] Returns: owned by the caller; a new handle to the same record (no copy). */
LUMA_API luma_event* luma_event_clone(luma_event* ev);
/* [thread-safe] Queues the event for sink; the caller keeps (and still destroys) ev. */
LUMA_API void luma_event_post(luma_sink* sink, luma_event* ev);

/* ---- Property stores -------------------------------------------------------------------
 * [main-thread] Short keys are stored under the store's prefix; keys beginning with "!" as
 * written. has_* is true only for a property of that kind; get_* of another kind gives the
 * kind's zero ("" for strings), of an absent key zero (NULL for strings). Strings and bytes
 * returned are borrowed; valid until the property changes. A set replaces value and kind.
 */

LUMA_API bool luma_store_has_string(luma_store* store, const char* key);
LUMA_API bool luma_store_has_bool(luma_store* store, const char* key);
LUMA_API bool luma_store_has_int(luma_store* store, const char* key);
LUMA_API bool luma_store_has_float(luma_store* store, const char* key);
LUMA_API bool luma_store_has_vec2(luma_store* store, const char* key);
LUMA_API bool luma_store_has_vec3(luma_store* store, const char* key);
LUMA_API bool luma_store_has_buffer(luma_store* store, const char* key);

LUMA_API const char* luma_store_get_string(luma_store* store, const char* key);
LUMA_API bool luma_store_get_bool(luma_store* store, const char* key);
LUMA_API int32_t luma_store_get_int(luma_store* store, const char* key);
LUMA_API double luma_store_get_float(luma_store* store, const char* key);
LUMA_API luma_vec2 luma_store_get_vec2(luma_store* store, const char* key);
LUMA_API luma_vec3 luma_store_get_vec3(luma_store* store, const char* key);
/* The byte count; *data points at the bytes ("" for another kind, NULL when absent). */
LUMA_API int64_t luma_store_get_buffer(luma_store* store, const char* key, const char** data);

/* value NULL is "". */
LUMA_API void luma_store_set_string(luma_store* store, const char* key, const char* value);
LUMA_API void luma_store_set_bool(luma_store* store, const char* key, bool value);
LUMA_API void luma_store_set_int(luma_store* store, const char* key, int32_t value);
LUMA_API void luma_store_set_float(luma_store* store, const char* key, double value);
LUMA_API void luma_store_set_vec2(luma_store* store, const char* key, luma_vec2 value);
LUMA_API void luma_store_set_vec3(luma_store* store, const char* key, luma_vec3 value);
/* A negative size takes the bytes up to the first NUL. */
LUMA_API void luma_store_set_buffer(luma_store* store, const char* key, const char* data,
                                    int32_t size);

/* ---- Strings ---------------------------------------------------------------------------- */

/* [thread-safe] Frees a string the host returned as owned by the caller; NULL does nothing. */
LUMA_API void luma_string_destroy(char* s);

/* ---- Plugin services ------------------------------------------------------------------- */

/* [main-thread] The plugin's folder. Returns: borrowed; valid for the plugin's lifetime. */
LUMA_API const char* luma_plugin_get_install_dir(luma_plugin* plugin);
/* [main-thread] The plugin's writable data folder (may not exist yet).
 * Returns: borrowed; valid for the plugin's lifetime. */
LUMA_API const char* luma_plugin_get_data_dir(luma_plugin* plugin);
/* [main-thread] The plugin's persistent preferences; NULL without a preferences object.
 * Returns: borrowed; valid for the plugin's lifetime. */
LUMA_API luma_store* luma_plugin_preferences_store(luma_plugin* plugin);
/* [main-thread] Marks the preferences changed and schedules a rebuild of their page. */
LUMA_API void luma_plugin_invalidate_preferences(luma_plugin* plugin);

/* ---- Translation -----------------------------------------------------------------------
 * [main-thread] Keys are looked up in the plugin's locale; "%1", "%2" … in the text take the
 * arguments added in order. Use: luma_plugin_tr_arg, one adder per argument, then exactly
 * one of luma_tr_end / luma_tr_end_str.
 */

/* Returns: borrowed; valid until the next language is applied. */
LUMA_API const char* luma_plugin_tr(luma_plugin* plugin, const char* key);
/* Returns: a new builder, freed by luma_tr_end or luma_tr_end_str. */
LUMA_API luma_tr* luma_plugin_tr_arg(luma_plugin* plugin, const char* key);
/* Returns: owned by the caller; free with luma_string_destroy. */
LUMA_API char* luma_plugin_tr_plural(luma_plugin* plugin, const char* key, int32_t n);
/* buffer: caller-owned, 256 bytes; always NUL-terminated on return. */
LUMA_API void luma_plugin_tr_plural_str(luma_plugin* plugin, const char* key, int32_t n,
                                        char* buffer);
LUMA_API void luma_tr_str(luma_tr* tr, const char* text);
LUMA_API void luma_tr_int(luma_tr* tr, int32_t value);
LUMA_API void luma_tr_int_plural(luma_tr* tr, int32_t value);
LUMA_API void luma_tr_float(luma_tr* tr, double value);
LUMA_API void luma_tr_float_plural(luma_tr* tr, double value);
/* Frees tr. Returns: owned by the caller; free with luma_string_destroy. */
LUMA_API char* luma_tr_end(luma_tr* tr);
/* Frees tr. buffer: caller-owned, 256 bytes; always NUL-terminated on return. */
LUMA_API void luma_tr_end_str(luma_tr* tr, char* buffer);

/* ---- Expressions -----------------------------------------------------------------------
 * [main-thread] text is a template whose brace groups name keys of event.
 */

/* Returns: owned by the caller; free with luma_string_destroy. */
LUMA_API char* luma_expression(const char* text, luma_event* event);
/* buffer: caller-owned, 256 bytes; always NUL-terminated on return. */
LUMA_API void luma_expression_str(const char* text, luma_event* event, char* buffer);

/* ---- Page builder ----------------------------------------------------------------------
 * [main-thread] Called from build_ui or lplugin_build_preferences with the ui handle they
 * got. Each call declares one field or container and returns the field's current value.
 * key: stored property ("!" keys as written, others under the page's prefix); label: row
 * label (NULL: a row without label). Strings returned are borrowed; valid until the
 * property changes or the field goes. lui_end_columns is lui_end_group.
 */

LUMA_API void lui_set_invalidate_mode(luma_ui* ui, uint32_t mode);
LUMA_API bool lui_did_invalidate(luma_ui* ui);
LUMA_API bool lui_is_editing(luma_ui* ui);
LUMA_API void lui_set_enabled(luma_ui* ui, bool enabled);
LUMA_API void lui_start_group(luma_ui* ui, const char* label);
LUMA_API void lui_end_group(luma_ui* ui);
LUMA_API void lui_start_columns(luma_ui* ui, const char* label);
LUMA_API void lui_end_columns(luma_ui* ui);
LUMA_API void lui_label(luma_ui* ui, const char* label, const char* text);
LUMA_API void lui_spacer(luma_ui* ui);
LUMA_API void lui_separator(luma_ui* ui);
/* True in the pass that follows a click. */
LUMA_API bool lui_button(luma_ui* ui, const char* label, const char* text);
LUMA_API bool lui_checkbox(luma_ui* ui, const char* key, const char* label, bool def);
LUMA_API int32_t lui_radio_group(luma_ui* ui, const char* key, const char* label,
                                 const char* const* options, int64_t count, int32_t def);
/* values: the stored value of each option, or NULL for 0, 1, 2 … */
LUMA_API int32_t lui_list(luma_ui* ui, const char* key, const char* label,
                          const char* const* options, const int32_t* values, int64_t count,
                          int32_t def);
LUMA_API int32_t lui_select(luma_ui* ui, const char* key, const char* label,
                            const char* const* options, const int32_t* values, int64_t count,
                            int32_t def);
/* Returns: borrowed; the chosen rack or NULL. */
LUMA_API luma_rack* lui_select_rack(luma_ui* ui, const char* key, const char* label);
LUMA_API const char* lui_text(luma_ui* ui, const char* key, const char* label, const char* def);
LUMA_API const char* lui_text_area(luma_ui* ui, const char* key, const char* label,
                                   const char* def);
LUMA_API const char* lui_open_file(luma_ui* ui, const char* key, const char* label,
                                   const char* filter, const char* def);
LUMA_API const char* lui_open_folder(luma_ui* ui, const char* key, const char* label,
                                     const char* def);
LUMA_API const char* lui_save_file(luma_ui* ui, const char* key, const char* label,
                                   const char* filter, const char* def);
LUMA_API int32_t lui_slider(luma_ui* ui, const char* key, const char* label, int32_t def,
                            int32_t minimum, int32_t maximum, int32_t step);
LUMA_API int32_t lui_int(luma_ui* ui, const char* key, const char* label, int32_t def,
                         int32_t minimum, int32_t maximum);
LUMA_API double lui_float(luma_ui* ui, const char* key, const char* label, double def,
                          double minimum, double maximum);
LUMA_API luma_color lui_color(luma_ui* ui, const char* key, const char* label, luma_color def);
LUMA_API const char* lui_hotkey(luma_ui* ui, const char* key, const char* label,
                                const char* def);

/* ---- Messages and changes --------------------------------------------------------------
 * [main-thread] A plugin tells the user something only through the host, which shows it over
 * the main window (or, without one, writes it to the log), so that no box of its own can end
 * or outlive the program. level: one of LUMA_MESSAGE_*; buttons: LUMA_BUTTON_* bits, 0 is OK
 * alone. title and text: UTF-8, NULL is "".
 */

#define LUMA_MESSAGE_INFO 0
#define LUMA_MESSAGE_WARNING 1
#define LUMA_MESSAGE_ERROR 2

#define LUMA_BUTTON_OK 0x1u
#define LUMA_BUTTON_CANCEL 0x2u
#define LUMA_BUTTON_YES 0x4u
#define LUMA_BUTTON_NO 0x8u

/* Shows the message and waits for the user. Returns the LUMA_BUTTON_* pressed; 0 when the box
 * went without one (the program ending, no window to show it in). Runs a nested event loop:
 * call it from a deferred call, never while the host is inside one of the plugin's callbacks. */
LUMA_API uint32_t luma_plugin_message(luma_plugin* plugin, int32_t level, const char* title,
                                      const char* text, uint32_t buttons);
/* Shows the message with OK alone and returns at once; safe inside any callback. */
LUMA_API void luma_plugin_show_message(luma_plugin* plugin, int32_t level, const char* title,
                                       const char* text);
/* Tells the host that what the node's save callback writes has changed outside its page (a
 * device linked, a title learnt): the project counts as modified. No undo entry is made. */
LUMA_API void luma_node_mark_modified(luma_node* node);
/* ---- Service status (appended to version 1) --------------------------------------------
 * [main-thread] A plugin's connection to an outside service (a chat, OBS, the Stream Deck
 * companion, a controller feed) as a user should see it at a glance: the main window's
 * status bar shows one indicator per service, an icon and a word, with the reason as its
 * tooltip; clicking it opens the plugin's preferences page. service: an id of the plugin's
 * choosing, one per service; name: what the indicator calls the service; reason: why it is
 * not connected, or NULL. All UTF-8, copied. LUMA_SERVICE_HIDDEN takes the indicator away
 * (a service nothing uses).
 */
enum {
    LUMA_SERVICE_HIDDEN = 0,
    LUMA_SERVICE_NOT_SET_UP = 1,
    LUMA_SERVICE_CONNECTING = 2,
    LUMA_SERVICE_CONNECTED = 3,
    LUMA_SERVICE_FAILED = 4
};
LUMA_API void luma_plugin_set_service_state(luma_plugin* plugin, const char* service,
                                            const char* name, int32_t state, const char* reason);

/* ---- Node kind descriptions (appended to version 1) -------------------------------------
 * [main-thread] During lplugin_load, after luma_register_node of kind_id: name_key is the
 * translation key of the kind's name ("CompareNode.Name"). The kind's one-line description
 * is the plugin's text under the same key with the trailing ".Name" replaced by
 * ".Description" ("CompareNode.Description"); the add-node list shows it. A kind without
 * such a text has no description.
 */
LUMA_API void luma_register_node_name_key(luma_load* load, const char* kind_id,
                                          const char* name_key);

/* ---- Engine passes (appended to version 1) ----------------------------------------------
 * [main-thread] The number of the engine pass being delivered. A pass delivers what was
 * queued when it began; what its deliveries post runs in a later pass. A node that restarts
 * its children when they return (a loop) restarts them at most once per pass by keeping the
 * number it last restarted in: a Qt timer cannot tell passes apart.
 */
LUMA_API uint64_t luma_engine_pass(void);

#ifdef __cplusplus
}
#endif

#endif /* LUMA_H */
