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
 * Families: types; node registration and nodes (luma_register_*, luma_node_*); racks
 * (luma_rack_*); events (luma_event_*); property stores (luma_store_*); strings.
 */
#ifndef LUMA_H
#define LUMA_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LUMA_SDK_VERSION 1

#if defined(__GNUC__)
#define LUMA_API __attribute__((visibility("default")))
#else
#define LUMA_API
#endif

/* ---- Types ---------------------------------------------------------------------------- */

typedef struct luma_load luma_load;   /* registration handle; valid during lplugin_load only */
typedef struct luma_node luma_node;   /* a node instance's host side; owned by the host */
typedef struct luma_sink luma_sink;   /* where events are posted; owned by the host */
typedef struct luma_event luma_event; /* one handle to a shared event record */
typedef struct luma_store luma_store; /* a property store; valid during the call it is given to */
typedef struct luma_ui luma_ui;       /* a page builder context; valid during the build call */
typedef struct luma_rack luma_rack;   /* a rack; owned by the host */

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

#ifdef __cplusplus
}
#endif

#endif /* LUMA_H */
