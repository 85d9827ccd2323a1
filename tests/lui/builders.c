/*
 * Provides C page builders for the lui tests: each adds one to seen.passes and stores what the
 * lui_* calls returned in the global seen. Their behaviour is steered by global inputs, which
 * builders_reset puts back to their defaults. A test resets (TestLui::init does it), sets any
 * inputs, then hands a builder to a harness, which runs it on every pass. builders_register adds
 * two node kinds whose build_ui callbacks fill seen the same way for a node.
 */
#include "builders.h"

#include <string.h>

/* Builders only assign to it or add to it, so after a pass it holds that pass's results and the
   running counts. */
builders_seen seen;
bool insert_label;
const int32_t* select_values;
int64_t radio_count;
int32_t slider_step;
bool watch_editing;
bool enable_fields;
uint32_t pick_flags;
luma_store* picker_store;
uint32_t name_flags;

void builders_reset(void)
{
    /* Zeroing leaves every pointer NULL and every count at 0, so passes, clicks and renamed start
       again for each test. */
    memset(&seen, 0, sizeof seen);
    insert_label = false;
    select_values = NULL;
    /* The default offers three of the four radio options. */
    radio_count = 3;
    slider_step = 5;
    watch_editing = false;
    enable_fields = true;
    /* 21 is the flag set the lui tests' data rows name "default flags". */
    pick_flags = 21;
    picker_store = NULL;
    name_flags = 21;
}

void build_identity(luma_ui* ui)
{
    ++seen.passes;
    seen.shown = lui_checkbox(ui, "show", "Show name", true);
    /* When show is unchecked, no text field is declared in that pass and seen.name is NULL. */
    seen.name = seen.shown ? lui_text(ui, "name", "Name", "initial") : NULL;
    /* The optional label goes in front of the keyless buttons. The tests use it to show that
       keyless elements are matched by their order. */
    if (insert_label)
        lui_label(ui, NULL, "inserted");
    lui_button(ui, NULL, "first");
    lui_button(ui, NULL, "second");
    lui_int(ui, "count", "Count", 3, 0, 10);
}

void build_button(luma_ui* ui)
{
    ++seen.passes;
    /* The button reads true only in the pass that follows a click, so clicks counts clicks, not
       passes. */
    if (lui_button(ui, "Action", "Press"))
        ++seen.clicks;
}

void build_select(luma_ui* ui)
{
    static const char* const options[] = {"zero", "one", "two"};
    ++seen.passes;
    /* select_values is NULL after a reset; the select tests point it at three values. */
    seen.selected = lui_select(ui, "choice", "Choice", options, select_values, 3, 0);
}

void build_widgets(luma_ui* ui)
{
    luma_color black = {0, 0, 0};
    ++seen.passes;
    seen.hotkey = lui_hotkey(ui, "hotkey", "Hotkey", "");
    seen.color = lui_color(ui, "color", "Colour", black);
    seen.path = lui_open_file(ui, "path", "File", "Text (*.txt)", "start.txt");
    /* The key starts with !, and the tests look it up as !seconds, without the io.test. prefix the
       other keys get. */
    seen.seconds = lui_float(ui, "!seconds", "Seconds", 1.0, 0.0, 100.0);
    seen.folder = lui_open_folder(ui, "folder", "Folder", "/start");
    seen.target = lui_save_file(ui, "target", "Save as", "Log (*.log)", "out.log");
}

void build_choices(luma_ui* ui)
{
    static const char* const options[] = {"zero", "one", "two", "three"};
    static const int32_t values[] = {10, 20, 30};
    ++seen.passes;
    /* radio_count can be smaller than the four names, so only the first radio_count options are
       offered. */
    seen.radio = lui_radio_group(ui, "radio", "Radio", options, radio_count, 1);
    /* There are three values for four names, and only three options are listed. */
    seen.listed = lui_list(ui, "list", "List", options, values, 3, 20);
    seen.level = lui_slider(ui, "level", "Level", 20, 0, 100, slider_step);
    seen.notes = lui_text_area(ui, "notes", "Notes", "");
}

void build_editing(luma_ui* ui)
{
    ++seen.passes;
    lui_int(ui, "count", "Count", 3, 0, 10);
    /* Because && short-circuits, lui_is_editing is called only while watch_editing is set. Each
       check reads the state right after its own field. */
    seen.editing_int = watch_editing && lui_is_editing(ui);
    lui_float(ui, "!seconds", "Seconds", 1.0, 0.0, 100.0);
    seen.editing_float = watch_editing && lui_is_editing(ui);
    lui_text(ui, "name", "Name", "");
}

void build_enabled(luma_ui* ui)
{
    ++seen.passes;
    lui_text(ui, "name", "Name", "");
    lui_start_group(ui, "Group");
    lui_set_enabled(ui, enable_fields);
    lui_int(ui, "count", "Count", 3, 0, 10);
    lui_set_enabled(ui, enable_fields);
    lui_end_group(ui);
}

void build_vanishing_picker(luma_ui* ui)
{
    const char* stored = luma_store_get_string(picker_store, "path");
    ++seen.passes;
    /* A NULL result also shows the picker. Only an empty stored string replaces it with the label,
       so the picker vanishes from the page. */
    if (!stored || stored[0])
        seen.path = lui_open_file(ui, "path", "File", "", "start.txt");
    else
        lui_label(ui, NULL, "No file");
}

void build_name(luma_ui* ui)
{
    ++seen.passes;
    seen.name = lui_text(ui, "name", "Name", "initial");
    /* The flags are set right after the text field and before asking whether this pass was caused
       by its change. */
    lui_set_invalidate_mode(ui, name_flags);
    if (lui_did_invalidate(ui))
        ++seen.renamed;
}

void build_mistakes(luma_ui* ui)
{
    static const char* const options[] = {"x"};
    luma_color white = {1, 1, 1};
    ++seen.passes;
    lui_checkbox(ui, "a", "A", false);
    seen.shown = lui_checkbox(ui, "a", "A again", true);
    seen.name = lui_text(ui, "a", "A as text", "text");
    /* No container is open at this point, so this end has nothing to close. */
    lui_end_group(ui);
    lui_start_columns(ui, "Open");
    lui_int(ui, "b", "B", 1, 0, 5);
    /* The columns and this group are both still open when the pass ends. */
    lui_start_group(ui, "Left open");
    lui_float(ui, "c", "C", 1, 0, 5);

    /* No handle: nothing is declared and the defaults come back. */
    lui_set_invalidate_mode(NULL, 1);
    lui_set_enabled(NULL, false);
    lui_start_group(NULL, "g");
    lui_end_group(NULL);
    lui_start_columns(NULL, "c");
    lui_end_columns(NULL);
    lui_label(NULL, "l", "t");
    lui_spacer(NULL);
    lui_separator(NULL);
    /* Any call that does not return its default sets clicks to -1, which the test checks for. */
    if (lui_did_invalidate(NULL) || lui_is_editing(NULL) || lui_button(NULL, "b", "b")
        || !lui_checkbox(NULL, "k", "k", true) || lui_radio_group(NULL, "k", "k", options, 1, 4) != 4
        || lui_list(NULL, "k", "k", options, NULL, 1, 5) != 5
        || lui_select(NULL, "k", "k", options, NULL, 1, 6) != 6 || lui_select_rack(NULL, "k", "k")
        || strcmp(lui_text(NULL, "k", "k", "d"), "d") != 0
        || strcmp(lui_text_area(NULL, "k", "k", "d"), "d") != 0
        || strcmp(lui_open_file(NULL, "k", "k", "*", "d"), "d") != 0
        || strcmp(lui_open_folder(NULL, "k", "k", "d"), "d") != 0
        || strcmp(lui_save_file(NULL, "k", "k", "*", "d"), "d") != 0
        || lui_slider(NULL, "k", "k", 7, 0, 9, 1) != 7 || lui_int(NULL, "k", "k", 8, 0, 9) != 8
        || lui_float(NULL, "k", "k", 0.5, 0, 1) != 0.5 || lui_color(NULL, "k", "k", white).red != 1
        || strcmp(lui_hotkey(NULL, "k", "k", "F1"), "F1") != 0)
        seen.clicks = -1;
}

/* The node pointer itself serves as the instance; both build callbacks ignore it. */
static void* node_create(luma_node* node)
{
    return node;
}

static void delay_build(void* instance, luma_ui* ui)
{
    (void)instance;
    ++seen.passes;
    seen.seconds = lui_float(ui, "!seconds", "Seconds", 1.0, 0.0, 100.0);
}

static void pick_build(void* instance, luma_ui* ui)
{
    (void)instance;
    ++seen.passes;
    seen.rack = lui_select_rack(ui, "rack", "Rack");
    lui_set_invalidate_mode(ui, pick_flags);
    /* A NULL rack leaves rack_name NULL without calling luma_rack_name. */
    seen.rack_name = seen.rack ? luma_rack_name(seen.rack) : NULL;
}

static void register_kind(luma_load* load, const char* id, void (*build)(void*, luma_ui*))
{
    luma_node_def def;
    /* Zeroing leaves every member that is not set below empty. */
    memset(&def, 0, sizeof def);
    def.id = id;
    def.name = id;
    def.create = node_create;
    def.build_ui = build;
    luma_register_node(load, &def);
}

void builders_register(luma_load* load)
{
    register_kind(load, "io.ostrand.delay", delay_build);
    register_kind(load, "io.ostrand.pick", pick_build);
}
