/* Plain C callers of the store and event families, standing in for a plugin. */
#ifndef C_CLIENT_H
#define C_CLIENT_H

#include "luma.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes one property of every kind the store family knows under short keys. */
void c_write_every_kind(luma_store* store);

/* Creates an event with key "n" = "first", posts it to sink, then sets "n" to "second"
 * and adds "extra"; returns the handle, which the caller destroys. */
luma_event* c_post_then_change(luma_sink* sink);

/* Posts count events, each with "thread" = thread_name and "seq" = its number, to sink. */
void c_post_sequence(luma_sink* sink, const char* thread_name, int count);

#ifdef __cplusplus
}
#endif

#endif
