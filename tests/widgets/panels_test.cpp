// The racks, rack and node panels: their view models and item models under real commands
// (every edit undoable), the panels' menus, clipboard and drops, the flash, and a run of
// random panel operations checked against the project. Every item model is watched by
// QAbstractItemModelTester.
#include "panels_test.h"

#include "base/session.h"
#include "engine/command_manager.h"
#include "engine/handles.h"
#include "engine/model_commands.h"
#include "engine/node_manager.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "engine/rack_manager.h"
#include "lui/page.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_list.h"
#include "project/project_file.h"
#include "widgets/add_node_widget.h"
#include "widgets/app_action.h"
#include "widgets/clipboard_document.h"
#include "support/dialog_answers.h"
#include "widgets/edit_servers.h"
#include "widgets/flash_row_delegate.h"
#include "widgets/main_window_view_model.h"
#include "widgets/node_panel.h"
#include "widgets/node_panel_view_model.h"
#include "widgets/rack_item_model.h"
#include "widgets/rack_panel.h"
#include "widgets/rack_panel_view_model.h"
#include "widgets/racks_item_model.h"
#include "widgets/racks_panel.h"
#include "widgets/racks_panel_view_model.h"
#include "widgets/update_manager.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QListView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QVariantAnimation>

using namespace luma;

namespace {

// Names the "io.test.named" kind reports, per instance.
QHash<void*, QByteArray>& reported_names()
{
    // One table shared by every Rig and every test, since the static outlives them all; keys are
    // the instance pointers that create_instance hands out, and tests clear their entries once
    // done so later tests read the default name again.
    static QHash<void*, QByteArray> names;
    return names;
}

// The instance is the node handle itself, so callbacks can cast the instance back to luma_node*
// (as pass_on does), and reported_names can be keyed by the pointer the engine passes in.
void* create_instance(luma_node* node)
{
    return node;
}

// "io.test.pass" passes every event on to its next sibling.
void pass_on(void* instance, luma_event* event)
{
    // Posts the event to the sink from luma_node_parent_sink, then destroys the event it was
    // handed; drop ends with the same destroy, so both handlers finish with the event they
    // received.
    luma_event_post(luma_node_parent_sink(static_cast<luma_node*>(instance)), event);
    luma_event_destroy(event);
}

// "io.test.drop" lets every event go.
void drop(void*, luma_event* event)
{
    luma_event_destroy(event);
}

void name_of(void* instance, char* buffer)
{
    // With no entry the name is "Named"; an entry holding an empty string yields an empty name,
    // which the renaming test uses to check the fallback to the kind's name.
    const QByteArray name = reported_names().value(instance, "Named");
    // qstrncpy writes at most 255 characters plus the terminator, so this relies on the engine's
    // buffer holding at least 256 bytes.
    qstrncpy(buffer, name.constData(), 256);
}

// Shared fixture: a registry with four test kinds, a command history, a project with its manager,
// the three panel view models and the two item models, each watched by a model tester.
struct Rig {
    Rig()
    {
        // All four kinds go into one load under plugin "io.test" and become known only at commit;
        // the manager is built after that, and the view models receive it last.
        luma_load load = registry.start_load(plugin_info());
        // Kinds differ only in callbacks: named and pass report instance names, plain and drop do
        // not; pass hands events on and drop ends them.
        add(load, "io.test.named", "Named", name_of);
        add(load, "io.test.plain", "Plain", nullptr);
        add(load, "io.test.pass", "Pass", name_of, pass_on);
        add(load, "io.test.drop", "Drop", nullptr, drop);
        registry.commit(load);
        manager = std::make_unique<engine::ProjectManager>(project, registry, commands);
        // Default names for new racks; add_rack_starts_renaming expects "Rack 1" in the editor
        // after one rack already exists.
        racks.numbered_name = [](int n) { return QStringLiteral("Rack %1").arg(n); };
        racks.set_project(manager.get());
        rack.set_project(manager.get());
        node.set_project(manager.get());
    }
    static engine::PluginInfo plugin_info()
    {
        engine::PluginInfo info;
        info.id = "io.test";
        info.name = "io.test";
        return info;
    }
    void add(luma_load& load, const char* id, const char* name, void (*names)(void*, char*),
             void (*on_event)(void*, luma_event*) = nullptr)
    {
        // Value-initialised, so any callback the caller leaves out stays null.
        luma_node_def def{};
        def.id = id;
        def.name = name;
        def.category = "Actions";
        def.create = create_instance;
        def.name_of = names;
        def.on_event = on_event;
        registry.register_node(load, def);
    }
    // Goes through the view model, so both the add and the rename are recorded by commands and are
    // undone by undo_all.
    QUuid add_rack(const QString& name)
    {
        const int row = racks.add_rack();
        racks.rename_rack(row, name);
        return racks.rack_id(row);
    }
    // A rack shown in the rack panel with the tree "a(b(c),d)" of named kinds; returns the
    // node ids a, b, c, d.
    QList<QUuid> rack_with_tree()
    {
        // The rack is shown first because add_node places nodes in the shown rack; a null parent
        // means the rack's top level.
        rack.set_rack(add_rack("Tree"));
        const QUuid a = rack.add_node({}, "io.test.named");
        const QUuid b = rack.add_node(a, "io.test.plain");
        const QUuid c = rack.add_node(b, "io.test.named");
        const QUuid d = rack.add_node(a, "io.test.plain");
        return {a, b, c, d};
    }
    // Serialised project; tests compare these bytes to prove that undo restores the exact earlier
    // state.
    QByteArray document() const { return project::project_document(project); }
    void undo_all()
    {
        while (commands.can_undo())
            commands.undo();
    }

    std::unique_ptr<pluginhost::Plugin> texts = pluginhost::make_host_plugin({}, {});
    engine::NodeRegistry registry;
    engine::CommandManager commands;
    model::Project project;
    std::unique_ptr<engine::ProjectManager> manager;
    // Members are built in declaration order: view models after commands and registry, item models
    // after their view models, testers last. Destruction runs in reverse, so the testers go before
    // the models they watch.
    widgets::RacksPanelViewModel racks{commands};
    widgets::RackPanelViewModel rack{commands, registry};
    widgets::NodePanelViewModel node;
    widgets::RacksItemModel racks_items{racks};
    widgets::RackItemModel rack_items{rack};
    // QtTest mode turns any broken model contract into a failure of the running test.
    QAbstractItemModelTester racks_tester{&racks_items, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester rack_tester{&rack_items, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

// Column 0 display text per top-level row; works on the proxy as well as on the item models.
QStringList rack_names(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data().toString();
    return names;
}

// The tree as the item model shows it and as the project holds it, as "id(child,…)" text.
QString shown_tree(const widgets::RackItemModel& model, const QModelIndex& parent = {})
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        // Recursion gives nested groups; for a tree a(b(c),d) the text is
        // "aaaaaaaa(bbbbbbbb(cccccccc),dddddddd)", with each id cut to its first 8 characters.
        const QString children = shown_tree(model, index);
        // Same format as held_tree, so one QCOMPARE checks the view against the project;
        // parentheses appear only when there are children.
        rows << model.node_at(index).toString(QUuid::WithoutBraces).left(8)
                    + (children.isEmpty() ? QString() : '(' + children + ')');
    }
    return rows.join(',');
}

QString held_tree(const model::Project& project, const model::Children& list)
{
    QStringList rows;
    for (const QUuid& id : list.ids()) {
        const model::Node* node = project.node(id);
        // An id without a node in the project is still listed, just without children.
        const QString children = node ? held_tree(project, node->children()) : QString();
        rows << id.toString(QUuid::WithoutBraces).left(8)
                    + (children.isEmpty() ? QString() : '(' + children + ')');
    }
    return rows.join(',');
}

QString held_tree(const model::Project& project, const QUuid& rack)
{
    const model::Rack* owner = project.rack(rack);
    // An unknown or null rack gives an empty string, which equals shown_tree of an empty model.
    return owner ? held_tree(project, owner->children()) : QString();
}

// Builds the drag payload the racks item model reads: each row as a qint32, in the given order,
// under rack_rows_mime. The caller owns the returned object.
QMimeData* rack_rows(const QList<int>& rows)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    for (int row : rows)
        stream << qint32(row);
    auto* data = new QMimeData;
    data->setData(widgets::rack_rows_mime, bytes);
    return data;
}

QAction* entry(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        // Exact match including the '&' mnemonic, e.g. "&Paste"; a missing entry gives nullptr.
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

void TestPanels::initTestCase()
{
    // Starts from an empty clipboard so paste enabling does not depend on what was copied before
    // the run.
    QApplication::clipboard()->clear();
}

void TestPanels::racks_follow_every_edit_and_undo()
{
    Rig rig;
    // Baseline with no racks; after undo_all the document must match it byte for byte.
    const QByteArray empty = rig.document();
    QSignalSpy opened(&rig.racks, &widgets::RacksPanelViewModel::rack_opened);
    for (const char* name : {"One", "Two", "Three"})
        rig.add_rack(name);
    QCOMPARE(rack_names(rig.racks_items), QStringList({"One", "Two", "Three"}));
    // A disabled rack shows with a struck-out font.
    rig.racks.set_rack_enabled(1, false);
    QCOMPARE(rig.racks_items.index(1).data(Qt::FontRole).value<QFont>().strikeOut(), true);
    // Same value twice: no second history entry.
    rig.racks.set_rack_enabled(1, false);
    // Moves Three to the front. The next call moves row 0 to 3, one past the last row, which puts
    // it at the end again.
    rig.racks.move_racks({2}, 0);
    QCOMPARE(rack_names(rig.racks_items), QStringList({"Three", "One", "Two"}));
    rig.racks.move_racks({0}, 3);
    QCOMPARE(rack_names(rig.racks_items), QStringList({"One", "Two", "Three"}));
    QVERIFY(rig.racks_items.setData(rig.racks_items.index(0), "Uno", Qt::EditRole));
    // Only whitespace is rejected: setData returns false and the name stays "Uno".
    QVERIFY(!rig.racks_items.setData(rig.racks_items.index(0), "  ", Qt::EditRole));
    // Removes Uno and Three in one call, leaving Two.
    rig.racks.remove_racks({0, 2});
    QCOMPARE(rack_names(rig.racks_items), QStringList({"Two"}));
    rig.racks.open_rack(0);
    QCOMPARE(opened.size(), 1);

    // Snapshot before undo; redoing everything must give exactly this back, so every edit above
    // went through commands.
    const QByteArray before_undo = rig.document();
    rig.undo_all();
    QCOMPARE(rig.document(), empty);
    QCOMPARE(rig.racks_items.rowCount(), 0);
    while (rig.commands.can_redo())
        rig.commands.redo();
    QCOMPARE(rig.document(), before_undo);

    // A project change reloads the list.
    rig.racks.set_project(nullptr);
    QCOMPARE(rig.racks_items.rowCount(), 0);
    QVERIFY(!rig.racks.is_enabled());
}

void TestPanels::rack_drops_data()
{
    // dragged are the source rows in payload order; row -1 means no drop row, and onto -1 means no
    // parent rack.
    QTest::addColumn<QList<int>>("dragged");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("onto");
    QTest::addColumn<QStringList>("after");
    const QString rows = widgets::rack_rows_mime;
    const QStringList same{"A", "B", "C", "D"};
    const int move = Qt::MoveAction;
    // Moving C and D before row 1 gives A, C, D, B.
    QTest::newRow("between rows") << QList<int>{2, 3} << rows << move << 1 << -1
                                  << QStringList({"A", "C", "D", "B"});
    // D and A keep the dragged order and land before C (row 2), giving B, D, A, C.
    QTest::newRow("in selection order") << QList<int>{3, 0} << rows << move << 2 << -1
                                        << QStringList({"B", "D", "A", "C"});
    // No row and no parent: the rack goes to the end.
    QTest::newRow("below the last row") << QList<int>{0} << rows << move << -1 << -1
                                        << QStringList({"B", "C", "D", "A"});
    // A valid parent means a drop onto a rack, which is refused; so are a copy and a drop of
    // another format.
    QTest::newRow("onto a rack") << QList<int>{2, 3} << rows << move << -1 << 1 << same;
    QTest::newRow("as a copy") << QList<int>{2, 3} << rows << int(Qt::CopyAction) << 1 << -1 << same;
    QTest::newRow("other data") << QList<int>{2, 3} << QString("text/plain") << move << 1 << -1 << same;
}

void TestPanels::rack_drops()
{
    QFETCH(QList<int>, dragged);
    QFETCH(QString, format);
    QFETCH(int, action);
    QFETCH(int, row);
    QFETCH(int, onto);
    QFETCH(QStringList, after);
    Rig rig;
    for (const char* name : {"A", "B", "C", "D"})
        rig.add_rack(name);
    // onto picks the parent index; the racks list is flat, so a valid parent is a drop onto a
    // rack.
    const QModelIndex parent = onto < 0 ? QModelIndex() : rig.racks_items.index(onto);
    std::unique_ptr<QMimeData> rows(rack_rows(dragged));
    QMimeData data;
    // Same bytes under the tested format, so "other data" differs from the others only in its
    // format.
    data.setData(format, rows->data(widgets::rack_rows_mime));
    const bool accepted = rig.racks_items.dropMimeData(&data, Qt::DropAction(action), row, 0, parent);
    QCOMPARE(rack_names(rig.racks_items), after);
    const QStringList start{"A", "B", "C", "D"};
    // A drop is accepted exactly when it changes the order; every case here that is refused leaves
    // the list unchanged.
    QCOMPARE(accepted, after != start);
    if (accepted) {
        // One command: one undo restores the order.
        rig.commands.undo();
        QCOMPARE(rack_names(rig.racks_items), start);
    }
}

void TestPanels::paste_racks_lands_after_the_last_selected_in_the_full_list()
{
    Rig rig;
    for (const char* name : {"Alpha", "Beta", "Alpine", "Gamma"})
        rig.add_rack(name);
    widgets::RacksPanel panel(rig.racks);
    QAbstractItemModelTester proxy_tester(&panel.proxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Copy Gamma, then filter so that only the two "al" racks show, and select both.
    panel.view().selectionModel()->select(panel.proxy().index(3, 0),
                                          QItemSelectionModel::ClearAndSelect);
    panel.copy();
    // The filter ignores case: "AL" matches Alpha and Alpine.
    panel.search().setText("AL");
    QCOMPARE(rack_names(panel.proxy()), QStringList({"Alpha", "Alpine"}));
    // selectAll selects only the rows the proxy shows, i.e. Alpha and Alpine.
    panel.view().selectAll();
    // Pastes after Alpine, the last selected rack, counted in the full list: Alpine is row 2
    // there, so the copy lands at row 3, before the original Gamma.
    panel.paste();
    QCOMPARE(rack_names(rig.racks_items), QStringList({"Alpha", "Beta", "Alpine", "Gamma", "Gamma"}));
    // The copy has ids of its own, so both stay.
    QCOMPARE(rig.project.racks().size(), 5);
    rig.commands.undo();
    QCOMPARE(rack_names(rig.racks_items), QStringList({"Alpha", "Beta", "Alpine", "Gamma"}));

    // With nothing selected the racks go to the end; with no rack data nothing happens.
    panel.search().clear();
    panel.view().clearSelection();
    panel.paste();
    QCOMPARE(rig.racks_items.rowCount(), 5);
    QApplication::clipboard()->setText("not racks");
    // Plain text carries no rack data, so paste changes nothing.
    panel.paste();
    QCOMPARE(rig.racks_items.rowCount(), 5);
}

void TestPanels::racks_menu_enabling_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("enabled");
    // The -1 row stands for an empty clipboard, so Paste drops out; Enabled, Edit and Rename need
    // exactly one selected rack.
    QTest::newRow("none") << QList<int>() << QStringList({"&Add Rack", "&Paste"});
    QTest::newRow("none, nothing to paste") << QList<int>({-1}) << QStringList({"&Add Rack"});
    QTest::newRow("one") << QList<int>({1})
                         << QStringList({"&Enabled", "&Edit", "&Rename", "&Add Rack", "Cu&t",
                                         "&Copy", "&Paste", "&Delete"});
    QTest::newRow("two") << QList<int>({0, 1})
                         << QStringList({"&Add Rack", "Cu&t", "&Copy", "&Paste", "&Delete"});
}

void TestPanels::racks_menu_enabling()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, enabled);
    Rig rig;
    rig.add_rack("A");
    rig.add_rack("B");
    widgets::RacksPanel panel(rig.racks);
    // Paste needs racks on the clipboard; -1 stands for an empty clipboard.
    if (selected == QList<int>({-1})) {
        QApplication::clipboard()->clear();
        selected.clear();
    } else {
        // A copy of rack A on the clipboard lets Paste be enabled.
        widgets::put_on_clipboard(widgets::rack_list_mime, rig.racks.copy_racks({0}));
    }
    for (int row : selected)
        panel.view().selectionModel()->select(panel.proxy().index(row, 0), QItemSelectionModel::Select);
    std::unique_ptr<QMenu> menu(panel.make_context_menu());
    QStringList texts;
    QStringList on;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() ? "-" : action->text());
        if (action->isEnabled() && !action->isSeparator())
            on << action->text();
    }
    // The entries and separators are the same whatever is selected; only their enabled state
    // varies.
    QCOMPARE(texts, QStringList({"&Enabled", "-", "&Edit", "&Rename", "&Add Rack", "-", "Cu&t",
                                 "&Copy", "&Paste", "&Delete"}));
    QCOMPARE(on, enabled);
    // The single selected rack here is B (row 1), which starts enabled.
    if (selected.size() == 1) {
        // The entry shows and toggles the rack's flag, as one command.
        QAction* flag = entry(*menu, "&Enabled");
        QVERIFY(flag->isChecked());
        flag->toggle();
        QVERIFY(!rig.racks.rack_is_enabled(1));
        rig.commands.undo();
        QVERIFY(rig.racks.rack_is_enabled(1));
    }
}

void TestPanels::add_rack_starts_renaming_even_under_a_filter()
{
    Rig rig;
    rig.add_rack("Alpha");
    widgets::RacksPanel panel(rig.racks);
    // Shown so that the editor opened by the add can be visible.
    panel.show();
    panel.search().setText("zzz");
    // The add clears the filter so the new rack is seen, selects it and opens its name editor.
    panel.add_button().click();
    QCOMPARE(rig.racks.rack_count(), 2);
    QVERIFY(panel.search().text().isEmpty());
    QCOMPARE(panel.selected_rows(), QList<int>({1}));
    // The name editor is open on the new row.
    auto* editor = panel.view().viewport()->findChild<QLineEdit*>();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), "Rack 1");
}

void TestPanels::rename_edits_the_selected_rack_after_a_deselect()
{
    Rig rig;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        rig.add_rack(name);
    widgets::RacksPanel panel(rig.racks);
    // Shown so that visualRect gives real row positions for the mouse clicks.
    panel.show();
    QWidget* rows = panel.view().viewport();
    const auto row_centre = [&](int row) {
        return panel.view().visualRect(panel.proxy().index(row, 0)).center();
    };
    QTest::mouseClick(rows, Qt::LeftButton, {}, row_centre(0));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, row_centre(2));
    // Ctrl-clicking Gamma again deselects it; it stays the current row.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, row_centre(2));
    // Alpha is the only selected row while Gamma stays current; Rename must edit Alpha, not the
    // current row.
    QCOMPARE(panel.selected_rows(), QList<int>({0}));
    std::unique_ptr<QMenu> menu(panel.make_context_menu());
    entry(*menu, "&Rename")->trigger();
    auto* editor = rows->findChild<QLineEdit*>();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), "Alpha");
}

void TestPanels::rack_tree_follows_edits_and_undo()
{
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree();
    const QUuid rack = rig.rack.rack();
    QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rack));
    // a holds b and d.
    QCOMPARE(rig.rack_items.rowCount(rig.rack_items.index_of(ids[0])), 2);
    const QByteArray start = rig.document();

    // Move b (with c) after d; a drop of a node into its own subtree is ignored.
    QMimeData* dragged = rig.rack_items.mimeData({rig.rack_items.index_of(ids[1])});
    QVERIFY(rig.rack_items.dropMimeData(dragged, Qt::MoveAction, -1, 0, rig.rack_items.index_of(ids[0])));
    QCOMPARE(rig.rack.place_of(ids[1]), std::make_pair(ids[0], 1));
    delete dragged;
    // Dropping b onto c, its own child, still returns true but leaves b where it was.
    dragged = rig.rack_items.mimeData({rig.rack_items.index_of(ids[1])});
    QVERIFY(rig.rack_items.dropMimeData(dragged, Qt::MoveAction, 0, 0, rig.rack_items.index_of(ids[2])));
    QCOMPARE(rig.rack.place_of(ids[1]), std::make_pair(ids[0], 1));
    // Copy refused.
    QVERIFY(!rig.rack_items.dropMimeData(dragged, Qt::CopyAction, 0, 0, {}));
    delete dragged;
    // Move c and d to the top level in one drag, one command.
    dragged = rig.rack_items.mimeData({rig.rack_items.index_of(ids[3]), rig.rack_items.index_of(ids[2])});
    QVERIFY(rig.rack_items.dropMimeData(dragged, Qt::MoveAction, 0, 0, {}));
    delete dragged;
    QCOMPARE(rig.rack.place_of(ids[2]), std::make_pair(QUuid(), 1));
    QCOMPARE(rig.rack.place_of(ids[3]), std::make_pair(QUuid(), 0));
    QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rack));
    // One undo brings both back, so the two-node move was one command.
    rig.commands.undo();
    QCOMPARE(rig.rack.place_of(ids[3]), std::make_pair(ids[0], 0));
    QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rack));

    // Remove a together with its listed descendant c: one command.
    rig.rack.remove_nodes({ids[2], ids[0]});
    QCOMPARE(rig.rack_items.rowCount(), 0);
    // The first undo reverses the removal, the second the first move of b; the document then
    // equals start, so the ignored drop and the refused copy left no history entry.
    rig.commands.undo();
    QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rack));
    rig.commands.undo();
    QCOMPARE(rig.document(), start);

    // Switching racks resets the tree.
    QSignalSpy reset(&rig.rack_items, &QAbstractItemModel::modelReset);
    // Switching to no rack resets the model once and leaves it empty.
    rig.rack.set_rack({});
    QCOMPARE(reset.size(), 1);
    QCOMPARE(rig.rack_items.rowCount(), 0);
}

void TestPanels::paste_nodes_data()
{
    QTest::addColumn<int>("selected"); // index into a, b, c, d; -1 for none
    QTest::addColumn<QString>("expected");
    // No selection pastes at the end of the top level; with b selected the copy becomes b's last
    // child, after c.
    QTest::newRow("nothing selected: the rack's root") << -1 << "a(b(c),d),P";
    QTest::newRow("last selected node") << 1 << "a(b(c,P),d)";
}

void TestPanels::paste_nodes()
{
    QFETCH(int, selected);
    QFETCH(QString, expected);
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree();
    widgets::RackPanel panel(rig.rack);
    // The clipboard holds a copy of b with its child.
    panel.view().selectionModel()->select(panel.item_model().index_of(ids[1]),
                                          QItemSelectionModel::ClearAndSelect);
    // Copies b together with c.
    panel.copy();
    QVERIFY(QApplication::clipboard()->mimeData()->hasFormat(widgets::node_list_mime));
    panel.view().clearSelection();
    if (selected >= 0)
        panel.view().selectionModel()->select(panel.item_model().index_of(ids[selected]),
                                              QItemSelectionModel::Select);
    const QByteArray before = rig.document();
    panel.paste();
    // Letters for the original nodes; any other id is the pasted copy.
    QHash<QUuid, QString> letters{{ids[0], "a"}, {ids[1], "b"}, {ids[2], "c"}, {ids[3], "d"}};
    std::function<QString(const QModelIndex&)> text = [&](const QModelIndex& parent) {
        QStringList rows;
        for (int row = 0; row < rig.rack_items.rowCount(parent); ++row) {
            const QModelIndex index = rig.rack_items.index(row, 0, parent);
            const QUuid id = rig.rack_items.node_at(index);
            const QString children = text(index);
            // The pasted copy of b shows as P; its own child is not spelled out.
            rows << (letters.contains(id) ? letters[id] + (children.isEmpty() ? "" : '(' + children + ')') : "P");
        }
        return rows.join(',');
    };
    QCOMPARE(text({}), expected);
    // Four nodes plus the copies of b and c; one undo removes both copies.
    QCOMPARE(rig.project.nodes().size(), 6);
    rig.commands.undo();
    QCOMPARE(rig.document(), before);
    QCOMPARE(rig.project.nodes().size(), 4);
}

void TestPanels::added_nodes_follow_the_selection_and_paste_needs_a_copy()
{
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree(); // a(b(c),d)
    widgets::RackPanel panel(rig.rack);
    // The list of kinds sits inside the add button's menu; emitting selected stands in for a click
    // on a kind.
    auto* list = panel.add_button().menu()->findChild<widgets::AddNodeWidget*>();
    QVERIFY(list);
    // After the selected node, under its parent; without a selection at the end.
    panel.view().selectionModel()->select(panel.item_model().index_of(ids[1]),
                                          QItemSelectionModel::ClearAndSelect);
    // With b selected the new node goes right after b under a, at (a,1), which pushes d to (a,2);
    // the new node becomes the selection.
    emit list->selected("io.test.plain");
    QList<QUuid> added = panel.selected_nodes();
    QCOMPARE(added.size(), 1);
    QCOMPARE(rig.rack.place_of(added[0]), std::make_pair(ids[0], 1));
    QCOMPARE(rig.rack.place_of(ids[3]), std::make_pair(ids[0], 2));
    panel.view().clearSelection();
    // With no selection the node goes to the end of the top level, after a at index 0.
    emit list->selected("io.test.plain");
    added = panel.selected_nodes();
    QCOMPARE(rig.rack.place_of(added.value(0)), std::make_pair(QUuid(), 1));

    // Paste offers itself only with nodes on the clipboard, in the menu and the Edit menu.
    QApplication::clipboard()->clear();
    panel.view().setFocus();
    // Builds the context menu for a click on the given node and reads whether Paste is enabled.
    const auto paste_entry = [&panel](const QUuid& hit) {
        std::unique_ptr<QMenu> menu(panel.make_context_menu(hit));
        return entry(*menu, "&Paste")->isEnabled();
    };
    QVERIFY(!paste_entry(ids[0]));
    QVERIFY(!panel.edit_servers().paste.enabled());
    panel.view().selectionModel()->select(panel.item_model().index_of(ids[3]),
                                          QItemSelectionModel::ClearAndSelect);
    panel.copy();
    QVERIFY(paste_entry(ids[0]));
    // The Edit menu's Paste also requires the view to have focus; the panel is not shown here, so
    // the value is compared with hasFocus rather than fixed.
    QCOMPARE(panel.edit_servers().paste.enabled(), panel.view().hasFocus());
}

void TestPanels::deleting_racks_with_nodes_asks_once()
{
    Rig rig;
    // Rack "Tree" with four nodes is row 0, "Empty" row 1.
    rig.rack_with_tree();
    rig.add_rack("Empty");
    widgets::RacksPanel panel(rig.racks);
    // Answers queued message boxes in order and records each question text in seen.
    test::DialogAnswers answers;
    // An empty rack goes without a question.
    panel.view().selectionModel()->select(panel.proxy().index(1, 0), QItemSelectionModel::ClearAndSelect);
    panel.remove();
    QCOMPARE(rig.racks.rack_count(), 1);
    QVERIFY(answers.seen.isEmpty());
    // One with nodes asks once; Cancel keeps it, Yes deletes it, and undo brings it back.
    answers.then(test::DialogAnswers::press(QMessageBox::Cancel));
    answers.then(test::DialogAnswers::press(QMessageBox::Yes));
    panel.view().selectionModel()->select(panel.proxy().index(0, 0), QItemSelectionModel::ClearAndSelect);
    panel.remove();
    QCOMPARE(rig.racks.rack_count(), 1);
    panel.remove();
    QCOMPARE(rig.racks.rack_count(), 0);
    QCOMPARE(answers.seen, QStringList(2, "Delete Racks: The selected racks hold 4 node(s). Delete them with "
                                          "everything in them? Undo brings them back."));
    rig.commands.undo();
    QCOMPARE(rig.racks.rack_count(), 1);
    // The undo restores the rack together with all four of its nodes.
    QCOMPARE(rig.project.nodes().size(), 4);
}

void TestPanels::replace_takes_the_place_and_the_children()
{
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree();
    // A property on b under the plain kind's prefix; the replacement must not carry it over.
    rig.project.node(ids[1])->properties().find_or_create("io.test.plain.mood")->set(
        model::PropertyValue::string("calm"));
    const QByteArray before = rig.document();
    // The new node takes b's place (a,0) and adopts c, while b and its properties go.
    const QUuid added = rig.rack.replace_node(ids[1], "io.test.named");
    QVERIFY(!added.isNull());
    QCOMPARE(rig.rack.place_of(added), std::make_pair(ids[0], 0));
    QCOMPARE(rig.rack.place_of(ids[2]), std::make_pair(added, 0));
    QVERIFY(!rig.project.node(ids[1]));
    QVERIFY(rig.project.node(added)->properties().size() == 0);
    QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rig.rack.rack()));
    rig.commands.undo();
    // One undo brings back b, its property and c under it.
    QCOMPARE(rig.document(), before);
    QCOMPARE(rig.rack.place_of(ids[2]), std::make_pair(ids[1], 0));
    QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rig.rack.rack()));
}

void TestPanels::nodes_of_missing_plugins_stay_usable()
{
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree();
    // The kind is not registered, yet the node is created and listed.
    const QUuid lost = rig.rack.add_node({}, "io.gone.thing");
    const QModelIndex row = rig.rack_items.index_of(lost);
    // Its row names the unknown kind and differs from a's text.
    QVERIFY(row.data().toString().contains("io.gone.thing"));
    QVERIFY(row.data().toString() != rig.rack_items.index_of(ids[0]).data().toString());
    rig.node.set_node(lost);
    QVERIFY(rig.node.title().contains("io.gone.thing"));
    QVERIFY(!rig.node.config_panel());
    // Copied, moved and removed like any other.
    QVERIFY(!rig.rack.copy_nodes({lost}).isEmpty());
    // The lost node sits at top-level index 1, after a; it moves to d's first child slot.
    rig.rack.move_nodes({{QUuid(), 1}}, ids[3], 0);
    QCOMPARE(rig.rack.place_of(lost), std::make_pair(ids[3], 0));
    rig.rack.remove_nodes({lost});
    QVERIFY(!rig.project.node(lost));
}

void TestPanels::renaming_a_node_updates_row_and_title()
{
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree();
    rig.node.set_node(ids[0]);
    // Without a reported name the title is the kind name alone.
    QCOMPARE(rig.node.title(), "Named");
    QSignalSpy changed(&rig.rack_items, &QAbstractItemModel::dataChanged);
    QSignalSpy title(&rig.node, &widgets::NodePanelViewModel::title_changed);
    // instance->instance() is the pointer create_instance returned, i.e. the key name_of looks up.
    engine::NodeInstance* instance = rig.manager->node_manager(ids[0])->instance();
    reported_names().insert(instance->instance(), "Scene switch");
    instance->refresh_name();
    // Cleared right after the refresh so this name does not leak into later tests.
    reported_names().clear();
    QCOMPARE(rig.rack_items.index_of(ids[0]).data().toString(), "Scene switch");
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.front().front().value<QModelIndex>(), rig.rack_items.index_of(ids[0]));
    QCOMPARE(title.size(), 1);
    // Title shows the instance name followed by the kind name in parentheses.
    QCOMPARE(rig.node.title(), "Scene switch (Named)");

    // A kind that names an instance only once it is set up still gives its row and the
    // node panel a text.
    reported_names().insert(instance->instance(), "");
    instance->refresh_name();
    reported_names().clear();
    QCOMPARE(rig.rack_items.index_of(ids[0]).data().toString(), "Named");
    QCOMPARE(rig.node.title(), "Named");
}

void TestPanels::node_panel_holds_widgets_of_the_selected_page_only()
{
    Rig rig;
    // Pages attached before any node is selected, so config_panel can build widgets.
    lui::attach_node_pages(*rig.manager);
    const QList<QUuid> ids = rig.rack_with_tree();
    widgets::NodePanel panel(rig.node);
    QVERIFY(!panel.content());

    rig.node.set_node(ids[0]);
    QPointer<QWidget> first = rig.node.config_panel();
    QVERIFY(first);
    QCOMPARE(panel.content(), first.data());
    rig.node.set_node(ids[3]);
    QPointer<QWidget> second = rig.node.config_panel();
    QVERIFY(second);
    // The first node's widgets are deleted once another node is selected.
    QVERIFY(!first); // released once the panel let go of it
    QCOMPARE(panel.content(), second.data());
    rig.node.set_node(ids[0]);
    QVERIFY(!second);
    QVERIFY(panel.content());

    // Removing the selected node takes its widgets with it; the panel is left empty.
    first = rig.node.config_panel();
    rig.rack.remove_nodes({ids[0]});
    // Removing the selected node deletes its widgets and empties the panel.
    QVERIFY(!first);
    QVERIFY(!panel.content());
    rig.node.set_node({});
    QVERIFY(!rig.node.config_panel());
}

void TestPanels::flash_restarts_and_stacks()
{
    // The index-to-node function is never reached here, since flashes are started by node id.
    widgets::FlashRowDelegate delegate([](const QModelIndex&) { return QUuid(); });
    QSignalSpy repaint(&delegate, &widgets::FlashRowDelegate::request_repaint);
    const QUuid node = QUuid::createUuid();
    using Kind = widgets::FlashRowDelegate::Kind;
    delegate.flash(node, Kind::triggered);
    QVariantAnimation* first = delegate.animation(node, Kind::triggered);
    QVERIFY(first);
    // A flash fades red from alpha 100 to 0 over 500 ms on an InCubic curve.
    QCOMPARE(first->duration(), 500);
    QCOMPARE(first->easingCurve().type(), QEasingCurve::InCubic);
    QCOMPARE(first->startValue().value<QColor>(), QColor(255, 0, 0, 100));
    QCOMPARE(first->endValue().value<QColor>(), QColor(255, 0, 0, 0));
    // After 200 ms the first animation is well under way, so a restart shows as currentTime
    // falling below 100.
    QTest::qWait(200);
    // A second trigger starts over; an emit runs beside it.
    delegate.flash(node, Kind::triggered);
    QVERIFY(delegate.animation(node, Kind::triggered)->currentTime() < 100);
    // Triggered and emitted flashes of one node run as separate animations.
    delegate.flash(node, Kind::emitted);
    QVERIFY(delegate.animation(node, Kind::emitted));
    QVERIFY(delegate.animation(node, Kind::triggered));
    // Finished animations are removed; QTRY polls until both are gone.
    QTRY_VERIFY(!delegate.animation(node, Kind::triggered));
    QTRY_VERIFY(!delegate.animation(node, Kind::emitted));
    // Repaints are requested during the fade, not just at start and end.
    QVERIFY(repaint.size() > 2);
}

void TestPanels::moves_between_lists_keep_rows_and_selection()
{
    Rig rig;
    const QList<QUuid> ids = rig.rack_with_tree(); // a(b(c), d)
    widgets::RackPanel panel(rig.rack);
    QAbstractItemModelTester tester(&panel.item_model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy moved(&panel.item_model(), &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&panel.item_model(), &QAbstractItemModel::rowsRemoved);
    // Rows flag so the whole row of c is selected.
    panel.view().selectionModel()->select(panel.item_model().index_of(ids[2]),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // c from under b to the top level, then back by undo: each a move the view sees as one.
    rig.rack.move_nodes({{ids[1], 0}}, {}, 1);
    QCOMPARE(rig.rack.place_of(ids[2]), std::make_pair(QUuid(), 1));
    QCOMPARE(moved.size(), 1);
    // The model reports a move, not a remove and insert, which is why the selection on c survives.
    QCOMPARE(removed.size(), 0);
    QCOMPARE(panel.selected_nodes(), QList<QUuid>{ids[2]});
    QCOMPARE(shown_tree(panel.item_model()), held_tree(rig.project, rig.rack.rack()));
    rig.commands.undo();
    QCOMPARE(rig.rack.place_of(ids[2]), std::make_pair(ids[1], 0));
    QCOMPARE(moved.size(), 2);
    QCOMPARE(panel.selected_nodes(), QList<QUuid>{ids[2]});
    QCOMPARE(panel.item_model().parent(panel.item_model().index_of(ids[2])),
             panel.item_model().index_of(ids[1]));

    // A subtree goes with its row: b (with c) under d keeps c's row and selection too.
    rig.rack.move_nodes({{ids[0], 0}}, ids[3], 0);
    QCOMPARE(rig.rack.place_of(ids[1]), std::make_pair(ids[3], 0));
    QCOMPARE(panel.selected_nodes(), QList<QUuid>{ids[2]});
    QCOMPARE(removed.size(), 0);
    QCOMPARE(shown_tree(panel.item_model()), held_tree(rig.project, rig.rack.rack()));
}

void TestPanels::history_tells_what_happened_to_an_event()
{
    Rig rig;
    const QUuid first_rack = rig.add_rack("Chat");
    rig.rack.set_rack(first_rack);
    const QUuid pass = rig.rack.add_node({}, "io.test.pass");
    // Gives the pass node the instance name the history lines show.
    reported_names()[rig.manager->node_manager(pass)->instance()->instance()] = "message is !scene";
    rig.manager->node_manager(pass)->instance()->refresh_name();
    widgets::RackPanel panel(rig.rack);
    // Sized and shown so visibility of the history view is meaningful.
    panel.resize(400, 500);
    panel.show();
    QVERIFY(!panel.history_view().isVisible()); // off until asked for
    // History starts off both in the panel and in the rack's manager.
    QVERIFY(!rig.manager->rack_manager(first_rack)->history());

    panel.history_button().click();
    QVERIFY(rig.rack.history_on());
    QVERIFY(panel.history_view().isVisible());
    luma_event* event = luma_event_create();
    luma_event_set(event, "user", "ann");
    luma_event_set(event, "message", "hi");
    // Posted into the rack's sink; the test destroys its own event after posting.
    luma_event_post(luma_rack_sink(engine::to_handle(rig.manager->rack_manager(first_rack))), event);
    luma_event_destroy(event);
    const QString seen = "{user: ann, message: hi}";
    // The pass node is the only node, so its handing on reaches the end of the rack.
    QStringList expected{"The rack received " + seen,
                               "Pass 'message is !scene' received " + seen,
                               "Pass 'message is !scene' passed " + seen + " on",
                               "The event " + seen + " reached the end of the rack"};
    auto shown_lines = [&panel] {
        QStringList lines;
        const QAbstractItemModel& model = *panel.history_view().model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString line = model.index(row, 0).data().toString();
            // "HH:mm:ss.zzz" and two spaces before each line.
            lines << (QRegularExpression("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  ").match(line).hasMatch()
                          ? line.mid(14) : "no time: " + line);
        }
        return lines;
    };
    // Lines may appear after the post returns, so QTRY polls.
    QTRY_COMPARE(shown_lines(), expected);

    // A node that lets the event go says that it passed nothing on; an event without values
    // dropped by the disabled rack reads as a sentence.
    panel.clear_history_button().click();
    // A cleared history shows a single untimed placeholder line.
    QTRY_COMPARE(shown_lines(), QStringList({"no time: Nothing recorded yet. Fire the rack to see its events here."}));
    // Drop is added after pass at the top level, so pass hands the event to drop.
    rig.rack.add_node({}, "io.test.drop");
    event = luma_event_create();
    luma_event_set(event, "property", "1");
    luma_event_post(luma_rack_sink(engine::to_handle(rig.manager->rack_manager(first_rack))), event);
    luma_event_destroy(event);
    expected = QStringList{"The rack received {property: 1}",
                           "Pass 'message is !scene' received {property: 1}",
                           "Pass 'message is !scene' passed {property: 1} on",
                           "Drop received {property: 1} and passed nothing on"};
    QTRY_COMPARE(shown_lines(), expected);
    rig.project.rack(first_rack)->set_is_enabled(false);
    event = luma_event_create();
    luma_event_post(luma_rack_sink(engine::to_handle(rig.manager->rack_manager(first_rack))), event);
    luma_event_destroy(event);
    // Nothing was cleared, so the two new lines are appended to the four above.
    expected << "The rack received an event without values"
             << "An event without values was dropped: the rack is disabled";
    QTRY_COMPARE(shown_lines(), expected);
    rig.project.rack(first_rack)->set_is_enabled(true);

    // Each rack has its own switch; another rack shows its own (off) state.
    const QUuid second_rack = rig.add_rack("Other");
    rig.rack.set_rack(second_rack);
    // Rack "Other" never had history switched on, so the button is unchecked and the view hidden.
    QVERIFY(!panel.history_button().isChecked());
    QVERIFY(panel.history_view().isHidden());
    rig.rack.set_rack(first_rack);
    QVERIFY(panel.history_button().isChecked());
    // Back on the first rack the switch and its lines are as they were.
    QCOMPARE(shown_lines(), expected);

    // Closing the project switches every history off.
    rig.rack.set_project(nullptr);
    rig.racks.set_project(nullptr);
    rig.node.set_project(nullptr);
    rig.manager = std::make_unique<engine::ProjectManager>(rig.project, rig.registry, rig.commands);
    rig.rack.set_project(rig.manager.get());
    rig.rack.set_rack(first_rack);
    // A new manager for the same project starts with history off.
    QVERIFY(!rig.rack.history_on());
    QVERIFY(!panel.history_button().isChecked());
}

void TestPanels::racks_flash_when_an_event_enters()
{
    Rig rig;
    rig.add_rack("A");
    const QUuid b = rig.add_rack("B");
    widgets::RacksPanel panel(rig.racks);
    QSignalSpy triggered(&rig.racks, &widgets::RacksPanelViewModel::rack_triggered);
    luma_event* event = luma_event_create();
    luma_event_post(luma_rack_sink(engine::to_handle(rig.manager->rack_manager(b))), event);
    luma_event_destroy(event);
    QTRY_COMPARE(triggered.size(), 1);
    // Row 1 is rack B, the one the event entered.
    QCOMPARE(triggered.front(), QVariantList({1, 0}));
    QVERIFY(panel.delegate().animation(b, widgets::FlashRowDelegate::triggered));

    // A rack made again by undo is watched again.
    rig.racks.remove_racks({1});
    rig.commands.undo();
    event = luma_event_create();
    luma_event_post(luma_rack_sink(engine::to_handle(rig.manager->rack_manager(b))), event);
    luma_event_destroy(event);
    QTRY_COMPARE(triggered.size(), 2);
}

void TestPanels::selection_follows_opening_and_removal()
{
    Rig rig;
    // Main window state needs a settings file; an INI file in the temp directory is used.
    QSettings settings(QDir::temp().filePath("panels-test.ini"), QSettings::IniFormat);
    pluginhost::PluginList plugins;
    widgets::UpdateManager updates;
    base::Session session(rig.registry, rig.commands);
    // The session holds a fresh empty project; the main view model reaches it through set_project.
    session.set_project(std::make_unique<model::Project>(), {});
    widgets::MainWindowViewModel main(rig.commands, plugins, rig.registry, updates, settings);
    main.set_project(&session);
    widgets::RacksPanelViewModel& racks = main.racks_panel();
    const int row = racks.add_rack();
    // Opening a rack selects it and shows it in the rack panel.
    racks.open_rack(row);
    QCOMPARE(main.selected_rack(), racks.rack_id(row));
    QCOMPARE(main.rack_panel().rack(), racks.rack_id(row));
    const QUuid node = main.rack_panel().add_node({}, "io.test.plain");
    main.rack_panel().open_node(node);
    QCOMPARE(main.selected_node(), node);
    QCOMPARE(main.node_panel().node(), node);
    // Plain reports no instance name, so the title is the kind name alone.
    QCOMPARE(main.node_panel().title(), "Plain");
    main.rack_panel().remove_nodes({node});
    // Removing the selected node clears the node selection and disables the node panel.
    QVERIFY(main.selected_node().isNull());
    QVERIFY(!main.node_panel().is_enabled());
    QSignalSpy focus(&racks, &widgets::RacksPanelViewModel::focus_rack);
    const QUuid rack = racks.rack_id(row);
    // Deselect first, so selecting the rack again is a change and emits focus_rack once.
    main.select_rack({});
    main.select_rack_and_node(rack, {});
    QCOMPARE(focus.size(), 1);
    racks.remove_racks({row});
    QVERIFY(main.selected_rack().isNull());
    QVERIFY(!main.rack_panel().is_enabled());
    // Detaches the main view model from the session before the locals are destroyed.
    main.set_project(nullptr);
}

void TestPanels::edit_menu_serves_the_focused_panel()
{
    Rig rig;
    rig.add_rack("A");
    rig.rack.set_rack(rig.add_rack("B"));
    QWidget window;
    // Parented to window, which deletes both panels.
    auto* racks_panel = new widgets::RacksPanel(rig.racks, &window);
    auto* rack_panel = new widgets::RackPanel(rig.rack, &window);
    widgets::RacksPanel& racks = *racks_panel;
    widgets::RackPanel& rack = *rack_panel;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(racks_panel);
    layout->addWidget(rack_panel);
    window.show();
    window.activateWindow();
    // Focus is given only inside the active window, so the test waits for activation.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // With no panel focused, the app-wide Select All is disabled.
    QVERIFY(!widgets::app_actions().select_all.is_enabled());
    racks.view().setFocus();
    QTRY_VERIFY(racks.view().hasFocus());
    QVERIFY(racks.edit_servers().select_all.enabled());
    QVERIFY(!rack.edit_servers().select_all.enabled());
    widgets::app_actions().select_all.trigger();
    QCOMPARE(racks.selected_rows().size(), 2);
    // Neither rack holds nodes, so Delete asks nothing and both go.
    widgets::app_actions().remove.trigger();
    QCOMPARE(rig.racks.rack_count(), 0);
    rack.view().setFocus();
    // Focus moves the Edit actions to the rack panel and away from the racks panel.
    QTRY_VERIFY(rack.edit_servers().select_all.enabled());
    QVERIFY(!racks.edit_servers().select_all.enabled());
}

void TestPanels::random_operations_keep_views_and_project_in_step()
{
    Rig rig;
    rig.add_rack("First");
    rig.rack.set_rack(rig.racks.rack_id(0));
    rig.rack.add_node({}, "io.test.named");
    // The setup is dropped from history, so undo_all at the end returns to first.
    rig.commands.clear();
    const QByteArray first = rig.document();
    // A fixed seed makes the sequence of operations the same on every run.
    QRandomGenerator random(20261213);
    auto any_node = [&]() -> QUuid {
        const QList<QUuid> ids = rig.project.nodes().keys();
        QList<QUuid> shown;
        for (const QUuid& id : ids) {
            // Keeps only nodes whose place_of index is not negative, i.e. those listed in the
            // shown rack.
            if (rig.rack.place_of(id).second >= 0)
                shown << id;
        }
        // Sorted so the pick does not depend on the order of the project's container.
        std::sort(shown.begin(), shown.end());
        return shown.isEmpty() ? QUuid() : shown[random.bounded(int(shown.size()))];
    };
    for (int step = 0; step < 300; ++step) {
        const QUuid node = any_node();
        switch (random.bounded(9)) {
        case 0:
            // Two times in three under the picked node, otherwise at the top level.
            rig.rack.add_node(random.bounded(3) ? node : QUuid(), "io.test.plain");
            break;
        case 1:
            if (!node.isNull())
                rig.rack.remove_nodes({node});
            break;
        case 2:
            if (!node.isNull()) {
                const QUuid dest = random.bounded(2) ? any_node() : QUuid();
                const auto [parent, index] = rig.rack.place_of(node);
                // Destination is another shown node or the top level, at child index 0 to 2.
                rig.rack.move_nodes({{parent, index}}, dest, int(random.bounded(3)));
            }
            break;
        case 3:
            rig.rack.paste_nodes(any_node(), rig.rack.copy_nodes({node}));
            break;
        case 4:
            if (!node.isNull())
                rig.rack.replace_node(node, "io.test.named");
            break;
        case 5:
            rig.commands.undo();
            break;
        case 6:
            rig.commands.redo();
            break;
        case 7: {
            const int count = rig.racks.rack_count();
            if (random.bounded(2))
                rig.racks.paste_racks(int(random.bounded(count + 1)), rig.racks.copy_racks({int(random.bounded(count))}));
            else
                rig.racks.move_racks({int(random.bounded(count))}, int(random.bounded(count + 1)));
            break;
        }
        case 8:
            // Keeps at least one rack, so there is always a rack to show.
            if (rig.racks.rack_count() > 1)
                rig.racks.remove_racks({int(random.bounded(rig.racks.rack_count()))});
            break;
        }
        // The shown rack may have gone with a removal or an undo: show the first one.
        if (!rig.project.rack(rig.rack.rack()))
            rig.rack.set_rack({});
        if (rig.rack.rack().isNull() && rig.racks.rack_count() > 0)
            rig.rack.set_rack(rig.racks.rack_id(0));
        // After every step the rack tree and the rack list must match the project.
        QCOMPARE(shown_tree(rig.rack_items), held_tree(rig.project, rig.rack.rack()));
        QStringList profile;
        for (const QUuid& id : rig.project.profile().rack_ids())
            profile << rig.project.rack(id)->name();
        QCOMPARE(rack_names(rig.racks_items), profile);
    }
    // The project file agrees with the model: read back, it writes the same document.
    model::Project reread;
    model::IdMapper keep;
    // A round trip through the file reader must give the same document.
    QCOMPARE(project::read_project(rig.document(), reread, keep), int(project::read_ok));
    QCOMPARE(project::project_document(reread), rig.document());
    rig.undo_all();
    // Undoing every step must restore the state right after the setup.
    QCOMPARE(rig.document(), first);
}
