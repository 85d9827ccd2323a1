/*
 * C functions the C++ tests call in place of a plugin, driving the store and event families only
 * through the C interface. One function writes a value of each kind under short keys. The other
 * two post events and keep changing them afterwards: c_post_then_change hands back the posted
 * handle still live, and c_post_sequence clones and destroys per event. These later writes are how
 * the tests check that a posted event is a snapshot.
 */
#include "c_client.h"

#include <stdio.h>

void c_write_every_kind(luma_store* store)
{
    luma_vec2 v2 = {1.5, -2.0};
    luma_vec3 v3 = {1.0, 2.0, 3.0};
    luma_store_set_string(store, "text", "hello");
    luma_store_set_string(store, "nulltext", NULL);
    luma_store_set_bool(store, "flag", true);
    luma_store_set_int(store, "count", -7);
    luma_store_set_float(store, "ratio", 0.25);
    luma_store_set_vec2(store, "point", v2);
    luma_store_set_vec3(store, "position", v3);
    luma_store_set_buffer(store, "bytes", "a\0b", 3);
    luma_store_set_buffer(store, "cstring", "up to nul\0ignored", -1);
    luma_store_set_int(store, "!shared", 42);
}

luma_event* c_post_then_change(luma_sink* sink)
{
    luma_event* ev = luma_event_create();
    luma_event_set(ev, "n", "first");
    luma_event_post(sink, ev);
    luma_event_set(ev, "n", "second");
    luma_event_set(ev, "extra", NULL);
    return ev;
}

void c_post_sequence(luma_sink* sink, const char* thread_name, int count)
{
    char seq[16];
    int i;
    for (i = 0; i < count; ++i) {
        luma_event* ev = luma_event_create();
        luma_event* clone;
        snprintf(seq, sizeof seq, "%d", i);
        luma_event_set(ev, "thread", thread_name);
        luma_event_set(ev, "seq", seq);
        /* A clone changed after posting must not disturb the posted record. */
        clone = luma_event_clone(ev);
        luma_event_post(sink, ev);
        luma_event_set(clone, "seq", "changed");
        luma_event_destroy(clone);
        luma_event_destroy(ev);
    }
}
