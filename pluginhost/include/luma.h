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
 * Families: types; events (luma_event_*); property stores (luma_store_*); strings.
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

typedef struct luma_sink luma_sink;   /* where events are posted; owned by the host */
typedef struct luma_event luma_event; /* one handle to a shared event record */
typedef struct luma_store luma_store; /* a property store; valid during the call it is given to */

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
