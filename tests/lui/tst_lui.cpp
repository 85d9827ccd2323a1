// The property UI builder: pages declared by C builders, driven by key and mouse events.
#include "builders.h"

#include "support/log_capture.h"

#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "engine/property_commands.h"
#include "lui/file_picker_field.h"
#include "lui/generate_context.h"
#include "lui/page.h"
#include "lui/texts.h"
#include "model/project.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace luma;

namespace {

// A page over a collection of its own, with the collection's history, built by a C builder.
struct Harness {
    explicit Harness(void (*build)(luma_ui*), const QString& prefix = QStringLiteral("io.test."))
        : surface(collection, prefix)
    {
        lui::attach_collection_page(surface, commands);
        QObject::connect(&surface, &engine::PropertySurface::build,
                         [build](lui::GenerateContext& context) {
                             build(reinterpret_cast<luma_ui*>(&context));
                         });
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(page());
        surface.rebuild();
    }

    QWidget* page() const { return lui::page_widget(surface); }
    template <typename Widget>
    Widget* find(const QString& id) const
    {
        QWidget* row = page()->findChild<QWidget*>(id);
        if (auto* widget = qobject_cast<Widget*>(row))
            return widget;
        return row ? row->findChild<Widget*>() : nullptr;
    }
    QList<QWidget*> rows() const
    {
        QList<QWidget*> widgets;
        auto* form = static_cast<QFormLayout*>(page()->layout());
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole);
            widgets << (item ? item->widget() : form->itemAt(row, QFormLayout::SpanningRole)->widget());
        }
        return widgets;
    }
    model::PropertyValue stored(const QString& key) const
    {
        const model::Property* property = collection.find(key);
        return property ? property->value() : model::PropertyValue();
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

    model::PropertyCollection collection;
    engine::PropertyCollectionCommandManager commands{collection};
    engine::PropertySurface surface;
    QWidget window;
};

void settle() { QCoreApplication::processEvents(); }

} // namespace

class TestLui : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        seen = builders_seen{};
        insert_label = false;
        select_values = nullptr;
    }

    void keyed_fields_keep_widgets_and_anonymous_follow_order()
    {
        Harness page(build_identity);
        page.show();
        auto* name = page.find<QLineEdit>("io.test.name");
        auto* count = page.find<QSpinBox>("io.test.count");
        QVERIFY(name && count);
        name->setFocus();
        const QList<QWidget*> before = page.rows();
        auto* second = qobject_cast<QPushButton*>(before[3]);
        QCOMPARE(second->text(), "second");

        insert_label = true;
        page.surface.rebuild();

        QCOMPARE(page.find<QLineEdit>("io.test.name"), name);
        QCOMPARE(page.find<QSpinBox>("io.test.count"), count);
        QVERIFY(name->hasFocus());
        // Keyless elements go by order: the button that said "second" now says "first".
        QCOMPARE(second->text(), "first");
        const QList<QWidget*> after = page.rows();
        QCOMPARE(after.size(), 6);
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[1], name);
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
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, "kept");
        settle();
        QCOMPARE(QByteArray(seen.name), "kept");

        auto* show = page.find<QCheckBox>("io.test.show");
        QTest::mouseClick(show, Qt::LeftButton);
        settle();
        QVERIFY(!seen.shown);
        QVERIFY(!page.find<QLineEdit>("io.test.name"));
        QCOMPARE(page.rows().size(), 4);

        QTest::mouseClick(show, Qt::LeftButton);
        settle();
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
        settle();
        QCOMPARE(seen.clicks, 1);
        page.surface.rebuild();
        QCOMPARE(seen.clicks, 1);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        QCOMPARE(seen.clicks, 2);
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
        QTest::newRow("unknown value: the -1 option") << model::PropertyValue::integer(7) << with_none << 1 << -1;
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
        if (stored.kind() != model::ValueKind::None) {
            page.collection.find_or_create("io.test.choice")->set(stored);
            page.surface.rebuild();
        }
        QCOMPARE(seen.selected, result);
        QCOMPARE(page.stored("io.test.choice"), model::PropertyValue::integer(result));
        QCOMPARE(page.find<QComboBox>("io.test.choice")->currentIndex(), shown);
        QVERIFY(!page.commands.can_undo());
    }

    void node_page_seeds_float_and_undoes_into_widget_and_builder()
    {
        engine::NodeRegistry registry;
        engine::PluginInfo plugin;
        plugin.id = "io.ostrand";
        luma_load load = registry.start_load(plugin);
        builders_register(&load);
        registry.commit(load);
        model::Project project;
        const QUuid rack = QUuid::createUuid(), node = QUuid::createUuid();
        project.add_rack(rack, std::make_unique<model::Rack>());
        project.profile().insert(0, rack);
        auto delay = std::make_unique<model::Node>("io.ostrand.delay");
        delay->properties().find_or_create("io.ostrand.delay.seconds")->set(
            model::PropertyValue::floating(2.5));
        project.add_node(node, std::move(delay));
        project.rack(rack)->children().insert(0, node);
        engine::CommandManager commands;
        engine::ProjectManager manager(project, registry, commands);
        lui::attach_node_pages(manager);
        settle();
        QCOMPARE(seen.seconds, 2.5);

        QWidget window;
        window.setLayout(new QVBoxLayout);
        window.layout()->addWidget(lui::page_widget(manager.node_manager(node)->surface()));
        auto* undo = new QAction(&window);
        undo->setShortcut(QKeySequence::Undo);
        QObject::connect(undo, &QAction::triggered, &commands, &engine::CommandManager::undo);
        window.addAction(undo);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* spin = window.findChild<QDoubleSpinBox*>("!seconds");
        QVERIFY(spin);
        QCOMPARE(spin->value(), 2.5);

        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(spin, Qt::Key_7);
        settle();
        QCOMPARE(seen.seconds, 7.0);
        QCOMPARE(project.node(node)->properties().find("!seconds")->value(),
                 model::PropertyValue::floating(7));

        QTest::keyClick(spin, Qt::Key_Z, Qt::ControlModifier);
        settle();
        QVERIFY(!commands.can_undo());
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
        QCOMPARE(page.stored("io.test.hotkey"), model::PropertyValue::string(text.toUtf8()));
    }

    void hotkey_clear_from_context_menu()
    {
        Harness page(build_widgets);
        page.collection.find_or_create("io.test.hotkey")->set(model::PropertyValue::string("F2"));
        page.show();
        auto* edit = page.find<QLineEdit>("io.test.hotkey");
        QCOMPARE(edit->text(), "F2");
        QContextMenuEvent request(QContextMenuEvent::Mouse, edit->rect().center(),
                                  edit->mapToGlobal(edit->rect().center()));
        QApplication::sendEvent(edit, &request);
        auto* menu = edit->findChild<QMenu*>();
        QVERIFY(menu);
        QCOMPARE(menu->actions()[0]->text(), lui::tr_text("Hotkey.Clear"));
        QVERIFY(menu->actions()[1]->isSeparator());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
        settle();
        QCOMPARE(page.stored("io.test.hotkey"), model::PropertyValue::string(""));
        QCOMPARE(QByteArray(seen.hotkey), "");
        QCOMPARE(edit->text(), "");
        QCOMPARE(edit->placeholderText(), lui::tr_text("Hotkey.Placeholder"));
    }

    void color_text_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<model::PropertyValue>("stored");
        QTest::addColumn<QString>("shown");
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
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
        QCOMPARE(page.stored("io.test.color"), stored);
        QCOMPARE(edit->text(), shown);
        QVERIFY(!edit->hasFocus());
        QCOMPARE(page.commands.can_undo(), typed != "reddish");
        QCOMPARE(swatch->icon().pixmap(16, 16).toImage().pixelColor(8, 8).name().toUpper(), shown);
    }

    void file_dialog_answers()
    {
        QList<lui::FilePickerField::Request> requests;
        std::optional<QString> answer;
        const auto previous = lui::FilePickerField::set_file_dialog(
            [&](const lui::FilePickerField::Request& request) {
                requests << request;
                return answer;
            });
        Harness page(build_widgets);
        page.show();
        auto* browse = page.find<QPushButton>("io.test.path");
        QTest::mouseClick(browse, Qt::LeftButton);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].mode, lui::FilePickerField::Mode::OpenFile);
        QCOMPARE(requests[0].caption, lui::tr_text("OpenFileField.Caption"));
        QCOMPARE(requests[0].start, "start.txt");
        QCOMPARE(requests[0].filter, "Text (*.txt)");
        QVERIFY(!page.commands.can_undo());
        QCOMPARE(QByteArray(seen.path), "start.txt");

        answer = "/tmp/chosen.txt";
        QTest::mouseClick(browse, Qt::LeftButton);
        // A path change rebuilds at once.
        QCOMPARE(QByteArray(seen.path), "/tmp/chosen.txt");
        QCOMPARE(page.find<QLineEdit>("io.test.path")->text(), "/tmp/chosen.txt");
        QVERIFY(page.commands.can_undo());
        lui::FilePickerField::set_file_dialog(previous);
    }

    void builder_mistakes_are_survived()
    {
        test::LogCapture log;
        Harness page(build_mistakes);
        page.surface.rebuild();
        QCOMPARE(seen.passes, 2);
        QVERIFY(seen.clicks != -1); // every call with a NULL handle gave its default
        QCOMPARE(log.take(), QStringList({"Property page: key io.test.a declared twice in one "
                                          "pass; the second declaration is ignored"}));
        QVERIFY(seen.shown);                     // the ignored checkbox gave its default
        QCOMPARE(QByteArray(seen.name), "text"); // and so did the ignored text
        QVERIFY(page.find<QCheckBox>("io.test.a"));
        // The open containers were closed: "c" sits in the group inside the columns.
        auto* c = page.find<QDoubleSpinBox>("io.test.c");
        QVERIFY(c && c->parentWidget()->parentWidget() == page.find<QSpinBox>("io.test.b")->parentWidget());
        QCOMPARE(page.rows().size(), 2);
    }
};

QTEST_MAIN(TestLui)
#include "tst_lui.moc"
