/*
 * Implements the C test kinds: every kind shares one create/destroy pair around a small test_node
 * record and differs only in which event, returned, state and name callbacks it plugs in. Most
 * callbacks report through report() to the one log function set by test_kinds_set_log, so a test
 * sees the order in which the host calls into instances. Event callbacks either forward the handle
 * they receive and then release it, release it outright, or keep it in held until the next event
 * or destroy.
 */
#include "test_kinds.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Per-instance record that create returns and the host hands back as the instance pointer; node is
   the host's handle, used for logging and for finding the parent and child sinks. */
typedef struct test_node {
    luma_node* node;
    int32_t value;
    luma_event* held; /* test.hold: the last event, kept until the next or the end */
} test_node;

/* Static, so it starts null and report() stays silent until a log is set; the Rig clears it again
   before tearing down. */
static test_log_fn test_log;

void test_kinds_set_log(test_log_fn log)
{
    test_log = log;
}

static void report(test_node* self, const char* what, luma_event* event)
{
    if (test_log)
        test_log(self->node, what, event);
}

static void* create(luma_node* node)
{
    /* calloc zeroes value and held, so a fresh instance has value 0 and nothing held. */
    test_node* self = calloc(1, sizeof *self);
    self->node = node;
    report(self, "create", NULL);
    return self;
}

static void destroy(void* instance)
{
    test_node* self = instance;
    report(self, "destroy", NULL);
    /* A held event is still kept by this instance, so destroy releases it before freeing the
       record. */
    if (self->held)
        luma_event_destroy(self->held);
    free(self);
}

static void to_parent(void* instance, luma_event* event)
{
    test_node* self = instance;
    luma_event_post(luma_node_parent_sink(self->node), event);
    /* Each event callback ends by releasing the handle it was given or, in hold, keeping it; here
       it is released after being posted on. */
    luma_event_destroy(event);
}

static void pass_event(void* instance, luma_event* event)
{
    report(instance, "event", event);
    to_parent(instance, event);
}

static void pass_returned(void* instance, luma_event* event)
{
    report(instance, "returned", event);
    to_parent(instance, event);
}

static void down_event(void* instance, luma_event* event)
{
    test_node* self = instance;
    report(self, "event", event);
    luma_event_post(luma_node_child_sink(self->node), event);
    luma_event_destroy(event);
}

static void both_event(void* instance, luma_event* event)
{
    test_node* self = instance;
    report(self, "event", event);
    luma_event_post(luma_node_child_sink(self->node), event);
    /* The same handle goes to both sinks before its single release below. */
    luma_event_post(luma_node_parent_sink(self->node), event);
    luma_event_destroy(event);
}

static void end_returned(void* instance, luma_event* event)
{
    report(instance, "returned", event);
    luma_event_destroy(event);
}

static void drop_event(void* instance, luma_event* event)
{
    report(instance, "event", event);
    luma_event_destroy(event);
}

static void hold_event(void* instance, luma_event* event)
{
    test_node* self = instance;
    report(self, "event", event);
    if (self->held)
        luma_event_destroy(self->held);
    /* The previous held event is released first, so at most one event is kept per instance. */
    self->held = event;
}

static void state_load(void* instance, luma_store* store)
{
    test_node* self = instance;
    const char* label = luma_store_get_string(store, "!label");
    char what[64];
    self->value = luma_store_get_int(store, "value");
    /* With "!label" set to "A1x" the report reads "load A1x"; snprintf cuts the text to 63
       characters. */
    if (label)
        snprintf(what, sizeof what, "load %s", label);
    else
        strcpy(what, "load");
    report(self, what, NULL);
}

static void state_save(void* instance, luma_store* store)
{
    test_node* self = instance;
    luma_store_set_int(store, "value", self->value);
    report(self, "save", NULL);
}

static void state_name(void* instance, char* buffer)
{
    const test_node* self = instance;
    /* Writes at most 256 bytes including the terminator, the same length long_name fills; value 5
       gives "value=5". */
    snprintf(buffer, 256, "value=%d", (int)self->value);
}

static uint32_t state_decoration(void* instance)
{
    const test_node* self = instance;
    /* Negative values wrap: -1 becomes 0xFFFFFFFF. */
    return (uint32_t)self->value;
}

static void long_name(void* instance, char* buffer)
{
    (void)instance;
    memset(buffer, 'x', 256);
}

static bool map_retired(void* context, luma_store* store, char* new_id)
{
    (void)context;
    /* Moves the old count, for example 3, into test.state.value and renames the node's kind to
       test.state. */
    luma_store_set_int(store, "test.state.value", luma_store_get_int(store, "test.retired.count"));
    strcpy(new_id, "test.state");
    return true;
}

static bool map_unknown(void* context, luma_store* store, char* new_id)
{
    (void)context;
    (void)store;
    strcpy(new_id, "test.nowhere");
    return true;
}

static bool map_failing(void* context, luma_store* store, char* new_id)
{
    (void)context;
    (void)store;
    (void)new_id;
    return false;
}

static void register_kind(luma_load* load, const char* id, void (*on_event)(void*, luma_event*),
                          void (*on_returned)(void*, luma_event*))
{
    luma_node_def def;
    /* Zeroing leaves every field not set below null, so these kinds have no load, save, name or
       decoration callback. */
    memset(&def, 0, sizeof def);
    def.id = id;
    /* The pointer skips the five characters of "test.", so "test.pass" is named "pass". */
    def.name = id + 5; /* without "test." */
    def.create = create;
    def.destroy = destroy;
    def.on_event = on_event;
    def.on_returned = on_returned;
    luma_register_node(load, &def);
}

static void register_migration(luma_load* load, const char* id,
                               bool (*map)(void*, luma_store*, char*))
{
    luma_migration_def def;
    def.id = id;
    def.context = NULL;
    def.map = map;
    luma_register_node_migration(load, &def);
}

void test_kinds_register(luma_load* load)
{
    luma_node_def def;

    register_kind(load, "test.pass", pass_event, pass_returned);
    register_kind(load, "test.down", down_event, pass_returned);
    register_kind(load, "test.both", both_event, end_returned);
    register_kind(load, "test.swallow", down_event, NULL);
    register_kind(load, "test.drop", drop_event, NULL);
    register_kind(load, "test.silent", NULL, NULL);
    register_kind(load, "test.hold", hold_event, NULL);

    /* Cleared again so nothing from an earlier registration carries into this one; the same
       happens before test.longname. */
    memset(&def, 0, sizeof def);
    def.id = "test.state";
    def.name = "state";
    def.category = "Testing";
    def.create = create;
    def.destroy = destroy;
    def.name_of = state_name;
    def.decoration = state_decoration;
    def.on_event = pass_event;
    def.load = state_load;
    def.save = state_save;
    luma_register_node(load, &def);

    memset(&def, 0, sizeof def);
    def.id = "test.longname";
    def.name = "long name";
    def.create = create;
    def.destroy = destroy;
    def.name_of = long_name;
    luma_register_node(load, &def);

    register_migration(load, "test.retired", map_retired);
    register_migration(load, "test.retired_unknown", map_unknown);
    register_migration(load, "test.retired_failing", map_failing);
}
