// The panels' tests, run by the widgets test executable after its own.
#pragma once

#include <QObject>

// The panel tests, declared here so the widgets test's main can run them. QTest::qExec runs these
// private slots in the order they are declared.
class TestPanels : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any other slot of this class.
    void initTestCase();
    void racks_follow_every_edit_and_undo();
    // Each *_data slot fills a QTest table of named rows. The slot of the same name that follows
    // it then runs once per row and reads the row with QFETCH.
    void rack_drops_data();
    void rack_drops();
    void paste_racks_lands_after_the_last_selected_in_the_full_list();
    void racks_menu_enabling_data();
    void racks_menu_enabling();
    void add_rack_starts_renaming_even_under_a_filter();
    void rename_edits_the_selected_rack_after_a_deselect();
    void rack_tree_follows_edits_and_undo();
    void paste_nodes_data();
    void paste_nodes();
    void replace_takes_the_place_and_the_children();
    void added_nodes_follow_the_selection_and_paste_needs_a_copy();
    void deleting_racks_with_nodes_asks_once();
    void nodes_of_missing_plugins_stay_usable();
    void renaming_a_node_updates_row_and_title();
    void node_panel_holds_widgets_of_the_selected_page_only();
    void flash_restarts_and_stacks();
    void moves_between_lists_keep_rows_and_selection();
    void history_tells_what_happened_to_an_event();
    void racks_flash_when_an_event_enters();
    void selection_follows_opening_and_removal();
    void edit_menu_serves_the_focused_panel();
    // Because it is declared last, this runs after every other panel test.
    void random_operations_keep_views_and_project_in_step();
};
