// The property UI builder: pages declared by C builders, driven by key and mouse events.
#include "harness.h"

#include "support/log_capture.h"

#include "engine/model_commands.h"
#include "lui/file_picker_field.h"
#include "lui/texts.h"
#include "lui/widget_stats.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

using namespace luma;

using test::Harness;
using test::NodeProject;
using test::settle;

class TestLui : public QObject {
    Q_OBJECT

private slots:
    // Every builder adds to seen and reads inputs a previous test may have changed, so both are
    // reset before each test.
    void init() { builders_reset(); }

    void keyed_fields_keep_widgets_and_anonymous_follow_order()
    {
        Harness page(build_identity);
        page.show();
        auto* name = page.find<QLineEdit>("io.test.name");
        auto* count = page.find<QSpinBox>("io.test.count");
        QVERIFY(name && count);
        // Focus is set before the rebuild so the test can show that a kept widget also keeps its
        // focus.
        name->setFocus();
        const QList<QWidget*> before = page.rows();
        QStringList ids_before;
        for (QWidget* row : before)
            ids_before << row->objectName();
        // The rows are show, name, first, second and count, so index 3 is the second button.
        auto* second = qobject_cast<QPushButton*>(before[3]);
        QCOMPARE(second->text(), "second");

        // With the label, the keyless run becomes label, first, second.
        insert_label = true;
        page.surface.rebuild();

        // Keyless elements are identified by order: the nth takes the nth id of the last pass,
        // and only the one past them gets a new id. Checked by id first, so that a fault here
        // fails this test before any widget of the last pass is touched.
        const QList<QWidget*> after = page.rows();
        QCOMPARE(after.size(), 6);
        QCOMPARE(after[2]->objectName(), ids_before[2]);
        QCOMPARE(after[3]->objectName(), ids_before[3]);
        QVERIFY(after[4]->objectName().startsWith("anonymous."));
        QVERIFY(!ids_before.contains(after[4]->objectName()));

        QCOMPARE(page.find<QLineEdit>("io.test.name"), name);
        QCOMPARE(page.find<QSpinBox>("io.test.count"), count);
        QVERIFY(name->hasFocus());
        // The button that said "second" now says "first".
        QCOMPARE(second->text(), "first");
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], name);
        // The old first button's id now belongs to the label, which is a different kind of widget.
        QCOMPARE(qobject_cast<QLabel*>(after[2])->text(), "inserted");
        QCOMPARE(after[3], second);
        QCOMPARE(qobject_cast<QPushButton*>(after[4])->text(), "second");
        QCOMPARE(after[5], count);
    }

    void hiding_a_field_keeps_its_value()
    {
        Harness page(build_identity);
        page.show();
        QCOMPARE(QByteArray(seen.name), "initial");
        auto* name = page.find<QLineEdit>("io.test.name");
        // Ctrl+A selects the initial text so that the typing replaces it.
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "kept");
        // settle delivers the queued change to the builder before seen is read.
        settle();
        QCOMPARE(QByteArray(seen.name), "kept");

        auto* show = page.find<QCheckBox>("io.test.show");
        QTest::mouseClick(show, Qt::LeftButton);
        settle();
        QVERIFY(!seen.shown);
        QVERIFY(!page.find<QLineEdit>("io.test.name"));
        // With name hidden, the page has show, first, second and count.
        QCOMPARE(page.rows().size(), 4);

        QTest::mouseClick(show, Qt::LeftButton);
        settle();
        // The typed value stayed in the collection while the field was hidden, so it comes back.
        QCOMPARE(page.find<QLineEdit>("io.test.name")->text(), "kept");
        QCOMPARE(QByteArray(seen.name), "kept");
        QCOMPARE(page.rows()[1], page.find<QLineEdit>("io.test.name"));
    }

    void button_is_true_once_per_click()
    {
        Harness page(build_button);
        page.show();
        auto* button = page.page()->findChild<QPushButton*>();
        QTest::mouseClick(button, Qt::LeftButton);
        // The click runs one more pass, and in that pass the button reads true.
        settle();
        QCOMPARE(seen.clicks, 1);
        page.surface.rebuild();
        // A rebuild without a click reads false, so clicks does not grow.
        QCOMPARE(seen.clicks, 1);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        QCOMPARE(seen.clicks, 2);
        // The four passes are the first build, one for each click and the explicit rebuild.
        QCOMPARE(seen.passes, 4);
    }

    void select_fallback_data()
    {
        QTest::addColumn<model::PropertyValue>("stored");
        QTest::addColumn<QList<int32_t>>("values");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int32_t>("result");
        const QList<int32_t> plain{0, 1, 2};
        const QList<int32_t> with_none{0, -1, 2};
        QTest::newRow("matching value shown") << model::PropertyValue::integer(2) << plain << 2 << 2;
        QTest::newRow("unknown value: first option") << model::PropertyValue::integer(7) << plain << 0 << 0;
        // With no matching value, the option whose value is -1 is chosen over the first option.
        QTest::newRow("unknown value: the -1 option") << model::PropertyValue::integer(7) << with_none << 1 << -1;
        // The string "2" is not taken as the int 2.
        QTest::newRow("not an int: first option") << model::PropertyValue::string("2") << plain << 0 << 0;
        QTest::newRow("nothing stored: the default") << model::PropertyValue() << plain << 0 << 0;
    }
    void select_fallback()
    {
        QFETCH(model::PropertyValue, stored);
        QFETCH(QList<int32_t>, values);
        QFETCH(int, shown);
        QFETCH(int32_t, result);
        select_values = values.constData();
        Harness page(build_select);
        // The builder ran once in the constructor with nothing stored. The value is stored and
        // rebuilt here so that the builder reads it.
        if (stored.kind() != model::ValueKind::None) {
            page.collection.find_or_create("io.test.choice")->set(stored);
            page.surface.rebuild();
        }
        QCOMPARE(seen.selected, result);
        // The chosen option is written back as an int, even where a string was stored.
        QCOMPARE(page.stored("io.test.choice"), model::PropertyValue::integer(result));
        QCOMPARE(page.find<QComboBox>("io.test.choice")->currentIndex(), shown);
        // Writing back the fallback records no undo step.
        QVERIFY(!page.commands.can_undo());
    }

    void node_page_seeds_float_and_undoes_into_widget_and_builder()
    {
        auto delay = std::make_unique<model::Node>("io.ostrand.delay");
        delay->properties().find_or_create("io.ostrand.delay.seconds")->set(
            model::PropertyValue::floating(2.5));
        NodeProject nodes(std::move(delay));
        settle();
        // The builder ran without any widget and already read 2.5.
        QCOMPARE(seen.seconds, 2.5);

        QWidget window;
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(nodes.page());
        // Ctrl+Z reaches CommandManager::undo through this window action, so the test's undo goes
        // through the shortcut as a user's would.
        auto* undo = new QAction(&window);
        undo->setShortcut(QKeySequence::Undo);
        QObject::connect(undo, &QAction::triggered, &nodes.commands, &engine::CommandManager::undo);
        window.addAction(undo);
        window.show();
        // Shortcuts need an active window, so the test waits for activation, not just exposure.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* spin = window.findChild<QDoubleSpinBox*>("!seconds");
        QVERIFY(spin);
        QCOMPARE(spin->value(), 2.5);

        spin->setFocus();
        // Ctrl+A selects the whole value so that 7 replaces it.
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(spin, Qt::Key_7);
        settle();
        QCOMPARE(seen.seconds, 7.0);
        QCOMPARE(nodes.node().properties().find("!seconds")->value(),
                 model::PropertyValue::floating(7));

        QTest::keyClick(spin, Qt::Key_Z, Qt::ControlModifier);
        settle();
        // Typing 7 made a single undo step, so one undo empties the history.
        QVERIFY(!nodes.commands.can_undo());
        // The undo reaches both the shown spin box and the builder.
        QCOMPARE(spin->value(), 2.5);
        QCOMPARE(seen.seconds, 2.5);
    }

    void hotkey_records_combination_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("Ctrl+Shift+F5") << int(Qt::Key_F5)
                                       << (Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+F5";
        // Platforms report the modifiers held before the press; Qt adds the pressed one.
        QTest::newRow("Shift alone") << int(Qt::Key_Shift) << Qt::KeyboardModifiers() << "Shift+";
        QTest::newRow("modifier order") << int(Qt::Key_K)
                                        << (Qt::ShiftModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier)
                                        << "Ctrl+Alt+Meta+Shift+K";
        QTest::newRow("Ctrl+Z is a hotkey here") << int(Qt::Key_Z)
                                                 << Qt::KeyboardModifiers(Qt::ControlModifier) << "Ctrl+Z";
        QTest::newRow("F1 is a hotkey here") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << "F1";
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers(Qt::ControlModifier) << "Ctrl+Tab";
        QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                        << "Ctrl+Backspace";
        // The Delete key is written as Del.
        QTest::newRow("Alt+Delete") << int(Qt::Key_Delete) << Qt::KeyboardModifiers(Qt::AltModifier) << "Alt+Del";
        QTest::newRow("Meta+Backspace") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::MetaModifier)
                                        << "Meta+Backspace";
    }
    void hotkey_records_combination()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        Harness page(build_widgets);
        page.show();
        auto* edit = page.find<QLineEdit>("io.test.hotkey");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key), modifiers);
        settle();
        QCOMPARE(QString::fromUtf8(seen.hotkey), text);
        QCOMPARE(edit->text(), text);
        // The builder, the field and the collection all hold the same recorded text.
        QCOMPARE(page.stored("io.test.hotkey"), model::PropertyValue::string(text.toUtf8()));
    }

    void hotkey_keys_for_keyboard_users_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("moves_focus");
        QTest::addColumn<QString>("stored");
        // Tab and Shift+Tab leave the field and keep F2, so keyboard users can move through the
        // page.
        QTest::newRow("tab moves on") << int(Qt::Key_Tab) << Qt::KeyboardModifiers() << true << "F2";
        QTest::newRow("shift tab moves back") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << "F2";
        // Backspace and Delete without modifiers clear the value instead of being recorded.
        QTest::newRow("backspace clears") << int(Qt::Key_Backspace) << Qt::KeyboardModifiers() << false << "";
        QTest::newRow("delete clears") << int(Qt::Key_Delete) << Qt::KeyboardModifiers() << false << "";
    }
    void hotkey_keys_for_keyboard_users()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, moves_focus);
        QFETCH(QString, stored);
        Harness page(build_widgets);
        page.collection.find_or_create("io.test.hotkey")->set(model::PropertyValue::string("F2"));
        page.show();
        // Focus only moves within an active window, so the window is activated first and the focus
        // is awaited with QTRY_VERIFY.
        QApplication::setActiveWindow(&page.window);
        auto* edit = page.find<QLineEdit>("io.test.hotkey");
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClick(edit, Qt::Key(key), modifiers);
        settle();
        QCOMPARE(!edit->hasFocus(), moves_focus);
        QCOMPARE(page.stored("io.test.hotkey"), model::PropertyValue::string(stored.toUtf8()));
        QCOMPARE(QString::fromUtf8(seen.hotkey), stored);
    }

    void hotkey_clear_from_context_menu()
    {
        Harness page(build_widgets);
        page.collection.find_or_create("io.test.hotkey")->set(model::PropertyValue::string("F2"));
        page.show();
        auto* edit = page.find<QLineEdit>("io.test.hotkey");
        QCOMPARE(edit->text(), "F2");
        // A mouse context-menu request at the field's centre is sent directly, so no real
        // right-click is needed.
        QContextMenuEvent request(QContextMenuEvent::Mouse, edit->rect().center(),
                                  edit->mapToGlobal(edit->rect().center()));
        QApplication::sendEvent(edit, &request);
        // The menu is a child of the field, with Clear first and a separator after it.
        auto* menu = edit->findChild<QMenu*>();
        QVERIFY(menu);
        QCOMPARE(menu->actions()[0]->text(), lui::tr_text("Hotkey.Clear"));
        QVERIFY(menu->actions()[1]->isSeparator());
        // The menu must be exposed before a click on it can land.
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
        settle();
        QCOMPARE(page.stored("io.test.hotkey"), model::PropertyValue::string(""));
        QCOMPARE(QByteArray(seen.hotkey), "");
        QCOMPARE(edit->text(), "");
        // Once cleared, the field shows its placeholder text instead.
        QCOMPARE(edit->placeholderText(), lui::tr_text("Hotkey.Placeholder"));
    }

    void color_text_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<model::PropertyValue>("stored");
        QTest::addColumn<QString>("shown");
        // Both colour names and hex codes are shown as upper-case #RRGGBB.
        QTest::newRow("colour name") << "red" << model::PropertyValue::color({1, 0, 0}) << "#FF0000";
        QTest::newRow("lower-case hex") << "#00ff00" << model::PropertyValue::color({0, 1, 0}) << "#00FF00";
        QTest::newRow("no colour") << "reddish" << model::PropertyValue::color({0, 0, 0}) << "#000000";
    }
    void color_text()
    {
        QFETCH(QString, typed);
        QFETCH(model::PropertyValue, stored);
        QFETCH(QString, shown);
        Harness page(build_widgets);
        page.show();
        auto* edit = page.find<QLineEdit>("io.test.color");
        auto* swatch = page.find<QPushButton>("io.test.color");
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        // Return commits the text and takes focus away from the field.
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        QCOMPARE(page.stored("io.test.color"), stored);
        QCOMPARE(edit->text(), shown);
        QVERIFY(!edit->hasFocus());
        // Only a real change records an undo step. reddish does not parse, and black is what the
        // builder already declared.
        QCOMPARE(page.commands.can_undo(), typed != "reddish");
        // The centre pixel of the swatch's icon shows the same colour as the text.
        QCOMPARE(swatch->icon().pixmap(16, 16).toImage().pixelColor(8, 8).name().toUpper(), shown);
    }

    void file_dialog_answers_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<lui::FilePickerField::Mode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("filter");
        using Mode = lui::FilePickerField::Mode;
        QTest::newRow("open file") << "path" << Mode::OpenFile << "OpenFileField.Caption"
                                   << "start.txt" << "Text (*.txt)";
        QTest::newRow("folder") << "folder" << Mode::OpenFolder << "OpenFolderField.Caption"
                                << "/start" << "";
        QTest::newRow("save file") << "target" << Mode::SaveFile << "SaveFileField.Caption"
                                   << "out.log" << "Log (*.log)";
    }
    void file_dialog_answers()
    {
        QFETCH(QString, key);
        QFETCH(lui::FilePickerField::Mode, mode);
        QFETCH(QString, caption);
        QFETCH(QString, start);
        QFETCH(QString, filter);
        const QString id = "io.test." + key;
        const auto returned = [&] {
            const char* path = key == "path" ? seen.path : key == "folder" ? seen.folder : seen.target;
            return QString::fromUtf8(path);
        };
        QList<lui::FilePickerField::Request> requests;
        std::optional<QString> answer;
        // Replaces the file dialog with a function that records each request and returns answer.
        // The previous dialog is put back at the end.
        const auto previous = lui::FilePickerField::set_file_dialog(
            [&](const lui::FilePickerField::Request& request) {
                requests << request;
                return answer;
            });
        Harness page(build_widgets);
        page.show();
        auto* browse = page.find<QPushButton>(id);
        QTest::mouseClick(browse, Qt::LeftButton);
        // The replacement runs within the click, so the request is already recorded when the click
        // returns.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].mode, mode);
        QCOMPARE(requests[0].parent, browse);
        QCOMPARE(requests[0].caption, lui::tr_text(caption.toUtf8().constData()));
        QCOMPARE(requests[0].start, start);
        QCOMPARE(requests[0].filter, filter);
        QVERIFY(!page.commands.can_undo());
        // An empty answer changes nothing, and the builder still returns the start value.
        QCOMPARE(returned(), start);

        answer = "/tmp/chosen";
        QTest::mouseClick(browse, Qt::LeftButton);
        // A path change rebuilds at once.
        QCOMPARE(returned(), "/tmp/chosen");
        QCOMPARE(page.find<QLineEdit>(id)->text(), "/tmp/chosen");
        QCOMPARE(page.stored(id), model::PropertyValue::string("/tmp/chosen"));
        QVERIFY(page.commands.can_undo());
        QTest::mouseClick(browse, Qt::LeftButton);
        // The third request starts from the chosen path rather than the builder's default.
        QCOMPARE(requests[2].start, "/tmp/chosen");
        lui::FilePickerField::set_file_dialog(previous);
    }

    void builder_mistakes_are_survived()
    {
        test::LogCapture log;
        Harness page(build_mistakes);
        page.surface.rebuild();
        // The two passes are the constructor's build and the explicit rebuild; the mistakes do not
        // stop either one.
        QCOMPARE(seen.passes, 2);
        QVERIFY(seen.clicks != -1); // every call with a NULL handle gave its default
        // The duplicate is reported once across both passes. The stray end and the containers left
        // open log nothing.
        QCOMPARE(log.take(), QStringList({"Property page: key io.test.a declared twice in one "
                                          "pass; the second declaration is ignored"}));
        QVERIFY(seen.shown);                     // the ignored checkbox gave its default
        QCOMPARE(QByteArray(seen.name), "text"); // and so did the ignored text
        QVERIFY(page.find<QCheckBox>("io.test.a"));
        // The open containers were closed: "c" sits in the group inside the columns.
        auto* c = page.find<QDoubleSpinBox>("io.test.c");
        // c's group lies in the same parent as b, and that parent is the columns container.
        QVERIFY(c && c->parentWidget()->parentWidget() == page.find<QSpinBox>("io.test.b")->parentWidget());
        // There are two top-level rows: checkbox a and the columns holding the rest.
        QCOMPARE(page.rows().size(), 2);
    }

    void widgets_exist_only_while_shown()
    {
        NodeProject nodes(std::make_unique<model::Node>("io.ostrand.delay"));
        // The count is read after construction, so a later pass that created a widget while
        // nothing is shown would change it.
        const uint64_t made = lui::widget_stats().created;
        settle();
        QCOMPARE(seen.passes, 1); // the node read its settings without a widget
        QCOMPARE(lui::widget_stats().created, made);
        {
            const lui::PageView view = lui::show_page(nodes.surface());
            QVERIFY(view.widget()->findChild<QDoubleSpinBox*>());
            QCOMPARE(seen.passes, 2); // the view filled its widgets at once
        }

        lui::PageView first = lui::show_page(nodes.surface());
        lui::PageView second = lui::show_page(nodes.surface());
        QPointer<QDoubleSpinBox> spin = first.widget()->findChild<QDoubleSpinBox*>();
        QVERIFY(spin);
        // Views of one surface share one page widget.
        QCOMPARE(second.widget(), first.widget());
        first = {};
        QVERIFY(spin); // the other view still shows it
        second = {};
        // The page widget is deleted when its last view goes.
        QVERIFY(!spin);

        // A view outlives its page: it shows nothing and lets go of nothing.
        lui::PageView orphan = lui::show_page(nodes.surface());
        // Destroying the manager takes the node pages away while the view still exists.
        nodes.manager.reset();
        QVERIFY(!orphan.widget());
    }

    void a_removed_node_page_stops_watching()
    {
        // The page of a removed node goes with it; undo brings the node back under the same
        // id with a new page, which alone follows the node's values.
        NodeProject nodes(std::make_unique<model::Node>("io.ostrand.delay"));
        settle();
        nodes.commands.execute(engine::remove_nodes_command(nodes.project, {{nodes.rack, {}, 0}}));
        // Removing the node also drops its node manager.
        QVERIFY(!nodes.manager->node_manager(nodes.node_id));
        nodes.commands.undo();
        settle();
        const int passes = seen.passes;
        nodes.node().properties().find_or_create("!seconds")->set(model::PropertyValue::floating(4.0));
        settle();
        QCOMPARE(seen.seconds, 4.0);
        // Exactly one pass shows that only one page answered the change.
        QCOMPARE(seen.passes, passes + 1);
    }

    void edits_survive_hiding_and_undo_reaches_the_hidden_page()
    {
        Harness page(build_identity);
        page.show();
        auto* name = page.find<QLineEdit>("io.test.name");
        QTest::keyClicks(name, "ab"); // two edits: "initiala", "initialab"
        settle();
        QCOMPARE(QByteArray(seen.name), "initialab");
        QPointer<QLineEdit> old = name;

        // Dropping the only view deletes the page widgets.
        page.view = {};
        QVERIFY(!old);
        QVERIFY(!page.page());
        page.commands.undo();
        settle();
        QCOMPARE(QByteArray(seen.name), "initiala"); // the builder followed without widgets
        page.commands.undo();
        page.commands.redo();
        // The history ends at initial, and the redo after it leaves initiala for the new page to
        // show.
        page.commands.undo();
        settle();
        QCOMPARE(QByteArray(seen.name), "initial");
        page.commands.redo();

        page.view = lui::show_page(page.surface);
        page.window.layout()->addWidget(page.page());
        name = page.find<QLineEdit>("io.test.name");
        // The new page shows the current value, initiala, and the count default that was never
        // changed.
        QCOMPARE(name->text(), "initiala");
        QCOMPARE(page.find<QSpinBox>("io.test.count")->value(), 3);
        page.commands.undo();
        // With a page shown, undo updates the field before any settle.
        QCOMPARE(name->text(), "initial");
        page.commands.redo();
        page.commands.redo();
        QCOMPARE(name->text(), "initialab");
        settle();
        // The builder catches up once settle runs.
        QCOMPARE(QByteArray(seen.name), "initialab");
    }

    void hiding_the_page_ends_editing()
    {
        watch_editing = true;
        Harness page(build_editing);
        page.show();
        // Clicking into the spin box starts editing, which lui_is_editing reports in the next
        // pass.
        QTest::mouseClick(page.find<QSpinBox>("io.test.count"), Qt::LeftButton);
        settle();
        QVERIFY(seen.editing_int);
        page.window.layout()->removeWidget(page.page());
        page.view = {};
        settle();
        // Dropping the view ran a pass in which neither field is being edited.
        QVERIFY(!seen.editing_int);
        QVERIFY(!seen.editing_float);
    }

    void a_change_asks_the_same_with_and_without_widgets_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<uint32_t>("flags");
        QTest::addColumn<int>("passes");
        for (const bool shown : {true, false}) {
            const char* where = shown ? "shown" : "hidden";
            // 21 asks for a pass on a value change and 20 does not, whether the page is shown or
            // hidden.
            QTest::addRow("%s, default flags", where) << shown << uint32_t(21) << 1;
            QTest::addRow("%s, value changes ignored", where) << shown << uint32_t(20) << 0;
        }
    }
    void a_change_asks_the_same_with_and_without_widgets()
    {
        QFETCH(bool, shown);
        QFETCH(uint32_t, flags);
        QFETCH(int, passes);
        name_flags = flags;
        Harness page(build_name);
        // Without a view the page has no widgets, and the change must still run the same passes.
        if (!shown)
            page.view = {};
        settle();
        const int before = seen.passes;
        page.commands.execute(page.commands.property_command("io.test.name",
                                                             model::PropertyValue::string("new")));
        settle();
        QCOMPARE(seen.passes, before + passes);
        QCOMPARE(seen.renamed, passes); // only the pass the change asked for reports it
        page.surface.rebuild();
        // A later rebuild that the change did not cause does not report it.
        QCOMPARE(seen.renamed, passes);
        QCOMPARE(QByteArray(seen.name), "new");
    }

    void hidden_pickers_rebuild_inside_the_change_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("immediate");
        QTest::newRow("hotkey") << "io.test.hotkey" << true;
        QTest::newRow("file") << "io.test.path" << true;
        // A float change waits for settle, while hotkey and file changes run their pass inside
        // execute.
        QTest::newRow("float") << "!seconds" << false;
    }
    void hidden_pickers_rebuild_inside_the_change()
    {
        QFETCH(QString, key);
        QFETCH(bool, immediate);
        Harness page(build_widgets);
        page.view = {};
        const int before = seen.passes;
        const auto value = key == "!seconds" ? model::PropertyValue::floating(4)
                                             : model::PropertyValue::string("Ctrl+K");
        page.commands.execute(page.commands.property_command(key, value));
        // The passes are counted straight after execute, before any events are processed.
        QCOMPARE(seen.passes, before + (immediate ? 1 : 0));
        settle();
        QCOMPARE(seen.passes, before + 1);
    }
};

// Creates the QApplication the widgets need and runs every slot.
QTEST_MAIN(TestLui)
#include "tst_lui.moc"
