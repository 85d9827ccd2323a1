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
} builders_seen;

extern builders_seen seen;
/* Inputs of the builders. */
extern bool insert_label;             /* build_identity: a label before the two buttons */
extern const int32_t* select_values;  /* build_select: option values (3 options) */

/* "show" checkbox, "name" text only while checked, two keyless buttons after an optional
 * label, and a keyed "count" int. */
void build_identity(luma_ui* ui);
void build_button(luma_ui* ui);
void build_select(luma_ui* ui);
/* Hotkey "hotkey", colour "color", open-file "path" and float "!seconds". */
void build_widgets(luma_ui* ui);
/* Declares "a" twice, ends a container that is not open, leaves a group open, and calls
 * every lui_* with a NULL handle. */
void build_mistakes(luma_ui* ui);
/* Registers "io.ostrand.delay", whose page is the float "!seconds". */
void builders_register(luma_load* load);

#ifdef __cplusplus
}
#endif

#endif
