/* Node kinds written in C against the plugin interface, registered by the engine tests the
 * way a plugin's lplugin_load would. */
#ifndef TEST_KINDS_H
#define TEST_KINDS_H

#include "luma.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Receives every callback a test kind gets: what is "create", "destroy", "load", "save",
 * "event" or "returned"; event is NULL except for the last two. */
typedef void (*test_log_fn)(luma_node* node, const char* what, luma_event* event);

void test_kinds_set_log(test_log_fn log);

/* Registers every test kind and migration with load:
 * - "test.pass": passes events on to its next sibling, also when they return from below;
 * - "test.down": sends events into its children, and on to its sibling when they return;
 * - "test.both": posts the same handle to its child sink and then to its parent sink;
 * - "test.swallow": sends events into its children and has no returned callback;
 * - "test.drop": drops every event;
 * - "test.silent": has no event callbacks at all;
 * - "test.state": loads and saves the int "value" (logging "load LABEL" when the node has a
 *   "!label" string); its name is "value=N"; its decoration is its value;
 * - "test.longname": its name callback fills the whole buffer without a terminator;
 * - migrations "test.retired" (to "test.state", copying "test.retired.count" to
 *   "test.state.value"), "test.retired_unknown" (to an unknown kind) and
 *   "test.retired_failing" (its mapper fails). */
void test_kinds_register(luma_load* load);

#ifdef __cplusplus
}
#endif

#endif
