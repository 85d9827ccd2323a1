// The field widgets of property pages: choices, slider, text area, rack drop-down, file
// pickers, focus and enabling, and how rebuild requests are scheduled.
#include "harness.h"

#include "engine/handles.h"
#include "engine/rack_manager.h"
#include "lui/file_picker_field.h"
#include "lui/texts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>

using namespace luma;

using test::Harness;
using test::NodeProject;
using test::settle;

namespace {

// Wraps the model's integer factory so that expected stored values read briefly, as integer(2), in
// comparisons.
model::PropertyValue integer(int32_t value) { return model::PropertyValue::integer(value); }

// Creates a rack under a fresh id, hands its ownership to the project, then puts the id into the
// profile at position, so 0 places it before every existing rack. The id is returned so that a
// test can later find, rename, remove or compare that rack.
QUuid add_rack(model::Project& project, const QString& name, size_t position)
{
    const QUuid id = QUuid::createUuid();
    auto rack = std::make_unique<model::Rack>();
    rack->set_name(name);
    project.add_rack(id, std::move(rack));
    project.profile().insert(position, id);
    return id;
}

// Says what delayed_rebuild does around its delayed request: nothing more, a second delayed
// request, a queued invalidate before or after it, or an immediate rebuild after it.
enum class Also { Nothing, DelayedAgain, QueuedBefore, QueuedAfter, RebuiltAfter };

} // namespace

// Each slot is one test function; a slot ending in _data supplies the rows for the slot of the
// same name without that suffix.
class TestLuiFields : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function; the tests below assign radio_count,
    // slider_step, pick_flags, watch_editing and enable_fields and read seen, so builders_reset
    // runs first in each of them.
    void init() { builders_reset(); }

    void radio_buttons_follow_options_and_stored_int()
    {
        Harness page(build_choices);
        auto* column = page.find<QWidget>("io.test.radio");
        auto* group = column->findChild<QButtonGroup*>();
        // The buttons top to bottom, the checked one marked "*", one whose group id is not
        // its position marked "?".
        const auto shown = [&] {
            QStringList texts;
            for (int i = 0; i < column->layout()->count(); ++i) {
                // Each layout item is expected to hold a button widget; the text is read in layout
                // order, and button i is compared with the group's button for id i.
                auto* button = qobject_cast<QAbstractButton*>(column->layout()->itemAt(i)->widget());
                texts << button->text() + (button->isChecked() ? "*" : "")
                        + (button == group->button(i) ? "" : "?");
            }
            return texts;
        };
        QCOMPARE(shown(), QStringList({"zero", "one*", "two"}));
        QCOMPARE(seen.radio, 1);

        // Shrinking to two options and growing to four both keep "one" checked, and each button's
        // id still matches its position after the rebuild.
        radio_count = 2;
        page.surface.rebuild();
        QCOMPARE(shown(), QStringList({"zero", "one*"}));
        radio_count = 4;
        page.surface.rebuild();
        QCOMPARE(shown(), QStringList({"zero", "one*", "two", "three"}));

        // Setting the stored value directly, rather than through a widget, moves the check mark at
        // once, while seen.radio only changes after settle lets the page's pass run.
        page.collection.find("io.test.radio")->set(integer(3));
        QCOMPARE(shown(), QStringList({"zero", "one", "two", "three*"}));
        settle();
        QCOMPARE(seen.radio, 3);
        // An option that is gone leaves no button checked; the stored int stays.
        radio_count = 2;
        page.surface.rebuild();
        QCOMPARE(shown(), QStringList({"zero", "one"}));
        QCOMPARE(seen.radio, 3);
        // Neither the rebuilds nor the direct set added an entry to the command history.
        QVERIFY(!page.commands.can_undo());
    }

    void radio_click_stores_option_index()
    {
        Harness page(build_choices);
        page.show();
        auto* group = page.find<QWidget>("io.test.radio")->findChild<QButtonGroup*>();
        // Space on button 2 stores its index as an integer; the group checks it, and the page sees
        // 2 only after settle.
        QTest::keyClick(group->button(2), Qt::Key_Space);
        QCOMPARE(page.stored("io.test.radio"), integer(2));
        settle();
        QCOMPARE(seen.radio, 2);
        QVERIFY(group->button(2)->isChecked());

        // Undo puts back 1 and re-checks button 1 immediately; seen.radio follows after settle.
        page.commands.undo();
        QVERIFY(group->button(1)->isChecked());
        settle();
        QCOMPARE(seen.radio, 1);
    }

    void list_selected_row_stores_its_value()
    {
        Harness page(build_choices);
        page.show();
        auto* view = page.find<QListView>("io.test.list");
        QCOMPARE(view->currentIndex().row(), 1);
        QVERIFY(view->selectionModel()->isRowSelected(1));

        // Clicking row 2 stores 30 and Home (row 0) stores 10, so the list stores the row's value
        // rather than its index.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(2, 0)).center());
        QCOMPARE(page.stored("io.test.list"), integer(30));
        settle();
        QCOMPARE(seen.listed, 30);
        QTest::keyClick(view, Qt::Key_Home);
        QCOMPARE(page.stored("io.test.list"), integer(10));
        settle();
        QCOMPARE(seen.listed, 10);

        // Undo reverts only the Home press, so the current row and the selection both return to
        // row 2 and the stored value to 30.
        page.commands.undo();
        QCOMPARE(view->currentIndex().row(), 2);
        QVERIFY(view->selectionModel()->isRowSelected(2));
        settle();
        QCOMPARE(seen.listed, 30);
    }

    // The slider starts at 20 with a single step of 5 and a page step of 50 in the range 0 to 100:
    // Right gives 25, Left 15, PageUp 70, PageDown 20-50=-30 clamped to 0, and End 100.
    void slider_keys_step_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int32_t>("value");
        QTest::newRow("single step up") << int(Qt::Key_Right) << 25;
        QTest::newRow("single step down") << int(Qt::Key_Left) << 15;
        QTest::newRow("page step up") << int(Qt::Key_PageUp) << 70;
        QTest::newRow("page step down, clamped") << int(Qt::Key_PageDown) << 0;
        QTest::newRow("to the maximum") << int(Qt::Key_End) << 100;
    }
    void slider_keys_step()
    {
        QFETCH(int, key);
        QFETCH(int32_t, value);
        Harness page(build_choices);
        page.show();
        auto* slider = page.find<QSlider>("io.test.level");
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 100);
        QCOMPARE(slider->value(), 20);
        // The key was stored as an int column, so it is cast back to Qt::Key for the click.
        QTest::keyClick(slider, Qt::Key(key));
        QCOMPARE(page.stored("io.test.level"), integer(value));
        settle();
        QCOMPARE(seen.level, value);
        // Each key press is a single history entry: one undo brings the slider back to 20.
        page.commands.undo();
        QCOMPARE(slider->value(), 20);
    }

    void slider_steps_follow_the_call()
    {
        Harness page(build_choices);
        auto* slider = page.find<QSlider>("io.test.level");
        QCOMPARE(slider->singleStep(), 5);
        QCOMPARE(slider->pageStep(), 50);
        // The steps are read again from the build call on each rebuild: slider_step 5 gave a page
        // step of 50 and 2 gives 20, ten times the single step in both cases, so PageUp from 20
        // stores 40.
        slider_step = 2;
        page.surface.rebuild();
        QCOMPARE(slider->singleStep(), 2);
        QCOMPARE(slider->pageStep(), 20);
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(page.stored("io.test.level"), integer(40));
    }

    void text_area_is_fixed_pitch_and_stores_each_change()
    {
        Harness page(build_choices);
        page.show();
        auto* edit = page.find<QPlainTextEdit>("io.test.notes");
        QCOMPARE(edit->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit->setFocus();
        // "ab", Return and "c" are three separate changes, so one undo removes only the "c" and
        // leaves "ab\n" in both the store and the editor.
        QTest::keyClicks(edit, "ab");
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "c");
        QCOMPARE(page.stored("io.test.notes"), model::PropertyValue::string("ab\nc"));
        settle();
        QCOMPARE(QByteArray(seen.notes), "ab\nc");

        // One history entry per change.
        page.commands.undo();
        QCOMPARE(page.stored("io.test.notes"), model::PropertyValue::string("ab\n"));
        QCOMPARE(edit->toPlainText(), "ab\n");
        settle();
        QCOMPARE(QByteArray(seen.notes), "ab\n");
    }

    void select_rack_rows_follow_profile()
    {
        // The node's page holds a rack drop-down; Main is the project's own rack at profile
        // position 0 and Beta is inserted after it.
        NodeProject nodes(std::make_unique<model::Node>("io.ostrand.pick"));
        nodes.project.rack(nodes.rack)->set_name("Main");
        const QUuid beta = add_rack(nodes.project, "Beta", 1);
        settle();
        QWidget window;
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(nodes.page());
        auto* combo = window.findChild<QComboBox*>();
        const auto rows = [combo] {
            QStringList texts;
            for (int row = 0; row < combo->count(); ++row)
                texts << combo->itemText(row);
            return texts;
        };
        // The drop-down lists a "none" row first and then the racks in profile order; index 0
        // means no rack is chosen, so the page sees a null rack.
        const QString none = lui::tr_text("RackSelect.None");
        QCOMPARE(rows(), QStringList({none, "Main", "Beta"}));
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!seen.rack);

        // Two Down presses move from none through Main to Beta; after settle the page sees Beta's
        // rack manager handle and its name.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        settle();
        QCOMPARE(seen.rack, engine::to_handle(nodes.manager->rack_manager(beta)));
        QCOMPARE(QByteArray(seen.rack_name), "Beta");

        // Inserting Alpha at the front shifts every row down by one, but the selection stays on
        // Beta, so it follows the rack's id rather than its row.
        add_rack(nodes.project, "Alpha", 0);
        QCOMPARE(rows(), QStringList({none, "Alpha", "Main", "Beta"}));
        QCOMPARE(combo->currentText(), "Beta");

        // Profile entry 2 is Beta, after Alpha and Main; once Beta is taken out of the project its
        // row goes, the drop-down falls back to none, and a rebuild hands the page a null rack.
        nodes.project.profile().remove(2);
        std::unique_ptr<model::Rack> removed = nodes.project.take_rack(beta);
        QCOMPARE(rows(), QStringList({none, "Alpha", "Main"}));
        QCOMPARE(combo->currentIndex(), 0);
        nodes.surface().rebuild();
        QVERIFY(!seen.rack);

        // The rack comes back (an undo): so does the choice.
        nodes.project.add_rack(beta, std::move(removed));
        nodes.project.profile().insert(2, beta);
        QCOMPARE(combo->currentText(), "Beta");
        nodes.surface().rebuild();
        QCOMPARE(QByteArray(seen.rack_name), "Beta");
    }

    void select_rack_rename_data()
    {
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("shown");
        for (const bool shown : {true, false}) {
            const char* where = shown ? "shown" : "hidden";
            // Each case runs with the widgets shown and hidden: with pick_flags 8, renaming the
            // chosen rack costs one extra page pass, while the default flags 21, or renaming the
            // other rack, cost none.
            QTest::addRow("%s, chosen rack, bit 8", where) << uint32_t(8) << true << 1 << shown;
            QTest::addRow("%s, chosen rack, default flags", where) << uint32_t(21) << true << 0 << shown;
            QTest::addRow("%s, other rack, bit 8", where) << uint32_t(8) << false << 0 << shown;
        }
    }
    void select_rack_rename()
    {
        QFETCH(uint32_t, flags);
        QFETCH(bool, chosen);
        QFETCH(int, passes);
        QFETCH(bool, shown);
        pick_flags = flags;
        NodeProject nodes(std::make_unique<model::Node>("io.ostrand.pick"));
        const QUuid other = add_rack(nodes.project, "Other", 1);
        settle();
        // Without widgets the page watches the chosen rack's name itself.
        QComboBox* combo = shown ? nodes.page()->findChild<QComboBox*>() : nullptr;
        if (combo) {
            QTest::keyClick(combo, Qt::Key_Down);
        } else {
            // With no drop-down the choice goes through the property command directly, so both
            // paths end with nodes.rack chosen.
            nodes.commands.execute(engine::node_property_command(
                nodes.project, nodes.node_id, "io.ostrand.pick.rack", model::PropertyValue::rack(nodes.rack)));
        }
        // Rebuilding first makes seen reflect the choice, so the pass count taken next covers only
        // the rename.
        nodes.surface().rebuild();
        QCOMPARE(seen.rack, engine::to_handle(nodes.manager->rack_manager(nodes.rack)));
        const int before = seen.passes;

        // The chosen rack sits in row 1 and Other in row 2, after the none row; the drop-down text
        // updates at once whatever the flags, while the page pass is counted only after settle.
        nodes.project.rack(chosen ? nodes.rack : other)->set_name("Renamed");
        if (combo)
            QCOMPARE(combo->itemText(chosen ? 1 : 2), "Renamed");
        settle();
        QCOMPARE(seen.passes, before + passes);
        if (passes)
            QCOMPARE(QByteArray(seen.rack_name), "Renamed");
    }

    void delayed_rebuild_data()
    {
        QTest::addColumn<Also>("also");
        QTest::addColumn<bool>("waits");
        QTest::newRow("alone") << Also::Nothing << true;
        QTest::newRow("asked twice") << Also::DelayedAgain << true;
        QTest::newRow("queued rebuild pending") << Also::QueuedBefore << false;
        QTest::newRow("queued rebuild asked after") << Also::QueuedAfter << false;
        QTest::newRow("rebuilt meanwhile") << Also::RebuiltAfter << false;
    }
    void delayed_rebuild()
    {
        QFETCH(Also, also);
        QFETCH(bool, waits);
        QElapsedTimer clock;
        // The connected lambda keeps the elapsed time of the first build signal only; -1 means no
        // build has happened yet.
        qint64 built_at = -1;
        Harness page(build_button);
        QObject::connect(&page.surface, &engine::PropertySurface::build, &page.surface,
                         [&] { built_at = built_at < 0 ? clock.elapsed() : built_at; });
        const int before = seen.passes;
        lui::PageWidgets& surface = *page.page_object.surface();

        clock.start();
        if (also == Also::QueuedBefore)
            page.surface.invalidate();
        // The page's invalidated signal is emitted directly with the delayed mode. Alone or asked
        // twice, the one pass waits for the timer; a queued invalidate before or after it, or an
        // immediate rebuild after it, makes the pass happen without waiting.
        emit surface.invalidated(lui::InvalidateMode::Delayed);
        if (also == Also::DelayedAgain)
            emit surface.invalidated(lui::InvalidateMode::Delayed);
        if (also == Also::QueuedAfter)
            page.surface.invalidate();
        if (also == Also::RebuiltAfter)
            page.surface.rebuild();
        // The ten-second timeout only bounds a hang; the timing itself is checked through
        // built_at.
        QTRY_COMPARE_WITH_TIMEOUT(seen.passes, before + 1, 10000);
        if (waits)
            QCOMPARE_GE(built_at, 400); // a 500 ms coarse timer may fire up to 5% early
        // No second pass: what was pending went with the pass that ran.
        QTest::qWait(800);
        QCOMPARE(seen.passes, before + 1);
    }

    void spin_box_focus_asks_for_rebuild_data()
    {
        QTest::addColumn<bool>("watch");
        QTest::newRow("lui_is_editing called") << true;
        QTest::newRow("default flags") << false;
    }
    void spin_box_focus_asks_for_rebuild()
    {
        QFETCH(bool, watch);
        // With watch_editing set the build calls lui_is_editing, and each focus change into or out
        // of a spin box then costs one pass; with the default flags focus changes cost none.
        watch_editing = watch;
        Harness page(build_editing);
        page.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&page.window));
        auto* count = page.find<QSpinBox>("io.test.count");
        auto* seconds = page.find<QDoubleSpinBox>("!seconds");
        const int step = watch ? 1 : 0;
        const int before = seen.passes;

        // Clicking the int spin box gives it focus, and after settle the page is told that the int
        // field is being edited.
        QTest::mouseClick(count, Qt::LeftButton);
        QVERIFY(count->hasFocus());
        settle();
        QCOMPARE(seen.passes, before + step);
        QCOMPARE(seen.editing_int, watch);

        // Out of one spin box and into the other: one pass for both requests.
        QTest::keyClick(count, Qt::Key_Tab);
        QVERIFY(seconds->hasFocus());
        settle();
        QCOMPARE(seen.passes, before + 2 * step);
        QVERIFY(!seen.editing_int);
        QCOMPARE(seen.editing_float, watch);

        // Tabbing on to the line edit ends the float edit with one more pass and clears
        // editing_float.
        QTest::keyClick(seconds, Qt::Key_Tab);
        QVERIFY(page.find<QLineEdit>("io.test.name")->hasFocus());
        settle();
        QCOMPARE(seen.passes, before + 3 * step);
        QVERIFY(!seen.editing_float);
    }

    void set_enabled_applies_to_the_last_field()
    {
        Harness page(build_enabled);
        page.show();
        auto* name = page.find<QLineEdit>("io.test.name");
        auto* count = page.find<QSpinBox>("io.test.count");
        auto* group = page.page()->findChild<QGroupBox*>();
        QVERIFY(name->isEnabled() && count->isEnabled());

        // Turning enable_fields off disables both the name and the count fields, but not the group
        // box that holds them.
        enable_fields = false;
        page.surface.rebuild();
        QVERIFY(!name->isEnabled());
        QVERIFY(!count->isEnabled());
        QVERIFY(group->isEnabled());
        // Typing into the disabled line edit stores nothing, so the value stays the empty string.
        QTest::keyClicks(name, "x");
        QCOMPARE(page.stored("io.test.name"), model::PropertyValue::string(""));

        enable_fields = true;
        page.surface.rebuild();
        QVERIFY(name->isEnabled() && count->isEnabled());
        QTest::keyClicks(name, "x");
        QCOMPARE(page.stored("io.test.name"), model::PropertyValue::string("x"));
    }

    void file_picker_dropped_by_its_own_change_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed") << true;
        QTest::newRow("chosen in the dialog") << false;
    }
    void file_picker_dropped_by_its_own_change()
    {
        QFETCH(bool, typed);
        // The file dialog is replaced by one that returns an empty path at once, and the scope
        // guard puts the previous dialog back when the test ends, even on failure.
        const auto previous = lui::FilePickerField::set_file_dialog(
            [](const lui::FilePickerField::Request&) { return std::optional<QString>(""); });
        const auto restore = qScopeGuard([&] { lui::FilePickerField::set_file_dialog(previous); });
        Harness page(build_vanishing_picker);
        // The store is built over the surface's prefix and the page's collection, and its handle
        // is given to the picker's builder through picker_store.
        engine::PropertyStore store(page.surface.prefix(), page.collection);
        picker_store = engine::to_handle(&store);
        page.show();
        auto* edit = page.find<QLineEdit>("io.test.path");
        QCOMPARE(edit->text(), "start.txt");

        // The path is emptied: the rebuild it asks for at once no longer declares the picker.
        if (typed) {
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::mouseClick(page.find<QPushButton>("io.test.path"), Qt::LeftButton);
        }
        // The rebuild has already run by now: rows() holds only the "No file" label, and
        // QTRY_VERIFY lets the event loop run until the old line edit can no longer be found.
        QCOMPARE(page.stored("io.test.path"), model::PropertyValue::string(""));
        QCOMPARE(page.rows().size(), 1);
        QCOMPARE(qobject_cast<QLabel*>(page.rows()[0])->text(), "No file");
        QTRY_VERIFY(!page.find<QLineEdit>("io.test.path"));
    }
};

// QTEST_MAIN supplies main() with a Qt application, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLuiFields)
#include "tst_lui_fields.moc"
