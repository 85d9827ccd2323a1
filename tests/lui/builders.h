/* Page builders written in C against the plugin interface, the way node kinds and plugins
 * describe their pages. Each records what the lui_* calls returned in builders_seen. */
#ifndef LUI_BUILDERS_H
#define LUI_BUILDERS_H

#include "luma.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct builders_seen {
    int passes;
    bool shown;        /* "show" */
    const char* name;  /* "name", declared only while "show" is checked */
    int clicks;        /* passes in which the button returned true */
    double seconds;    /* "!seconds" */
    int32_t selected;  /* "choice" */
    luma_color color;  /* "color" */
    const char* hotkey;
    const char* path;
    const char* folder;
    const char* target;
    int32_t radio;      /* "radio" */
    int32_t listed;     /* "list" */
    int32_t level;      /* "level" (slider) */
    const char* notes;  /* "notes" (text area) */
    bool editing_int;   /* lui_is_editing after "count" */
    bool editing_float; /* lui_is_editing after "!seconds" */
    luma_rack* rack;    /* "rack" */
    const char* rack_name;
    int renamed;        /* passes in which lui_did_invalidate held after "name" (build_name) */
} builders_seen;

extern builders_seen seen;
/* Inputs of the builders. */
extern bool insert_label;             /* build_identity: a label before the two buttons */
extern const int32_t* select_values;  /* build_select: option values (3 options) */
extern int64_t radio_count;           /* build_choices: options of the radio group */
extern int32_t slider_step;           /* build_choices: step of the slider */
extern bool watch_editing;            /* build_editing: calls lui_is_editing */
extern bool enable_fields;            /* build_enabled: lui_set_enabled argument */
extern uint32_t pick_flags;           /* "io.ostrand.pick": invalidate flags of "rack" */
extern luma_store* picker_store;      /* build_vanishing_picker: where it reads "path" */
extern uint32_t name_flags;           /* build_name: invalidate flags of "name" */

/* Resets seen and the inputs. */
void builders_reset(void);

/* "show" checkbox, "name" text only while checked, two keyless buttons after an optional
 * label, and a keyed "count" int. */
void build_identity(luma_ui* ui);
void build_button(luma_ui* ui);
void build_select(luma_ui* ui);
/* Hotkey "hotkey", colour "color", open-file "path", float "!seconds", open-folder "folder"
 * and save-file "target". */
void build_widgets(luma_ui* ui);
/* Declares "a" twice, ends a container that is not open, leaves a group open, and calls
 * every lui_* with a NULL handle. */
void build_mistakes(luma_ui* ui);
/* Radio group "radio" (default 1), list "list" valued 10, 20, 30 (default 20), slider
 * "level" 0-100 (default 20) and text area "notes". */
void build_choices(luma_ui* ui);
/* Int "count" and float "!seconds", each optionally watched with lui_is_editing, then text
 * "name". */
void build_editing(luma_ui* ui);
/* Text "name" and, in a group, int "count", both enabled as enable_fields says. The call
 * for "name" follows lui_start_group: containers are not fields. */
void build_enabled(luma_ui* ui);
/* Open-file "path" while the path stored in picker_store is not empty, else a label. */
void build_vanishing_picker(luma_ui* ui);
/* Text "name" with name_flags, counting the passes its change asked for in seen.renamed,
 * the way a kind refreshes its node name. */
void build_name(luma_ui* ui);
/* Registers "io.ostrand.delay", whose page is the float "!seconds", and "io.ostrand.pick",
 * whose page is the rack drop-down "rack". */
void builders_register(luma_load* load);

#ifdef __cplusplus
}
#endif

#endif
