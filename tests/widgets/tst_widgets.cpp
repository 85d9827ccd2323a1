// The main window and its view model driven through real actions and dialogs: project
// commands, saving with backups and its crash safety, the prompt, autosave, the notification
// area, the updater's hooks, the preferences and about windows.
#include "base/config_manager.h"
#include "engine/command_manager.h"
#include "engine/model_commands.h"
#include "engine/node_registry.h"
#include "engine/project_manager.h"
#include "model/id_mapper.h"
#include "model/project.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_list.h"
#include "lui/generate_context.h"
#include "lui/page.h"
#include "engine/property_commands.h"
#include "engine/property_surface.h"
#include "project/project_file.h"
#include "widgets/about_window.h"
#include "widgets/add_node_widget.h"
#include "widgets/add_node_widget_view_model.h"
#include "widgets/searchable_combo_box.h"
#include "widgets/app_action.h"
#include "widgets/main_window.h"
#include "widgets/main_window_view_model.h"
#include "widgets/preferences_window.h"
#include "base/project_save.h"
#include "widgets/service_indicators.h"
#include "widgets/update_manager.h"
#include "luma.h"
#include <QToolButton>
#include "support/dialog_answers.h"
#include "support/log_capture.h"
#include "support/signal_log.h"

#include "panels_test.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>

#include <map>
#include <QLineEdit>
#include <QListView>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

#include <csignal>
#include <limits>

using namespace luma;
using test::DialogAnswers;

namespace {

// A missing or unreadable file reads as an empty array, so it compares equal to an empty file and
// gives rack_names an empty list.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from this void helper and not from the calling test. A failed open is
// recorded as a failure, but the caller carries on.
void write_file(const QString& path, const QByteArray& content, const QDateTime& modified = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.flush(); // or closing would touch the time again
    // A default, invalid time keeps whatever modification time the write gave the file.
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The rack names of a project document; empty when it does not read as a project.
QStringList rack_names(const QByteArray& document)
{
    // The document is read into a fresh project, so nothing in the shell's own project affects
    // what is read.
    model::Project project;
    model::IdMapper identity;
    // Any result other than read_ok gives an empty list, so a broken file and a project with no
    // racks look the same to callers.
    if (project::read_project(document, project, identity) != project::read_ok)
        return {};
    QStringList names;
    // Names follow the profile's order of rack ids, for example {"Rack 1", "Rack 2"} after two
    // add_rack calls.
    for (const QUuid& id : project.profile().rack_ids())
        names << project.rack(id)->name();
    return names;
}

// An update manager whose state the test sets.
class PlayedUpdates : public widgets::UpdateManager {
public:
    // Nothing is contacted here. A check only counts itself and moves straight to the requested
    // state, and the test later ends it by calling set_state(idle) itself.
    void check(State checking) override
    {
        ++checks;
        set_state(checking);
    }
    // Counts checks asked for directly by the test and through the window's menu. One of each
    // gives 2.
    int checks = 0;
};

// The view model and the window over a project the test replaces, with English texts, a
// settings file of its own and every preference at its default.
struct Shell {
    // Sets the shared configuration the tests rely on: three save versions, minimising to the
    // tray, and autosave on every five minutes. Then it opens a new project.
    Shell()
    {
        // Counting instead of quitting lets a test see whether the view model decided to quit,
        // without the application ending.
        model.quit_application = [this] { ++quit_requests; };
        // ConfigManager::instance() is shared by every test in the process. Each Shell therefore
        // sets these values again, undoing what a test before it may have changed.
        base::ConfigManager& config = base::ConfigManager::instance();
        config.save_versions = 3;
        config.minimize_to_tray = true;
        config.set_autosave_minutes(5);
        config.set_autosave_enabled(true);
        set_project({});
    }
    // Leaves autosave off in the shared configuration when the shell goes.
    ~Shell() { base::ConfigManager::instance().set_autosave_enabled(false); }

    // The history is cleared and the old manager destroyed before the project they work on is
    // replaced. An empty path gives a new, unlinked project; any other path is read from disk and
    // passed on as the linked file.
    void set_project(const QString& path)
    {
        commands.clear();
        manager.reset();
        project = std::make_unique<model::Project>();
        if (!path.isEmpty()) {
            model::IdMapper identity;
            project::read_project(read_all(path), *project, identity);
        }
        // The view model receives the new manager and the path together. The window's title and
        // the Save action follow that path.
        manager = std::make_unique<engine::ProjectManager>(*project, registry, commands);
        model.set_project(manager.get(), path);
    }
    // Goes through the command manager, so each rack is an undoable edit that marks the project
    // modified. The callback names rack number n, so two calls give "Rack 1" and "Rack 2".
    void add_rack()
    {
        commands.execute(engine::new_rack_command(*project, [](int n) {
            return QStringLiteral("Rack %1").arg(n);
        }));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Searches every top-level menu for an entry whose text matches exactly, ampersands included,
    // so callers pass "&Undo" and not "Undo". Returns null when nothing matches.
    QAction* menu_entry(const QString& text) const
    {
        for (QAction* menu : window.menuBar()->actions()) {
            for (QAction* entry : menu->menu()->actions()) {
                if (entry->text() == text)
                    return entry;
            }
        }
        return nullptr;
    }

    // Every file a shell's test writes, the settings file included, goes in this folder.
    // QTemporaryDir removes the folder when the shell is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<pluginhost::Plugin> texts = pluginhost::make_host_plugin({}, {});
    engine::NodeRegistry registry;
    engine::CommandManager commands;
    pluginhost::PluginList plugins;
    PlayedUpdates updates;
    QSettings settings{dir.filePath("settings.ini"), QSettings::IniFormat};
    // Members are built in declaration order, so everything the view model takes by reference
    // already exists, and the window below is built over a finished view model. Destruction runs
    // in reverse, so the window goes first.
    widgets::MainWindowViewModel model{commands, plugins, registry, updates, settings};
    widgets::LumaMainWindow window{model};
    // project and manager start empty. The constructor body fills them through set_project after
    // the window exists.
    std::unique_ptr<model::Project> project;
    std::unique_ptr<engine::ProjectManager> manager;
    int quit_requests = 0;
};

// The platform's bindings for a standard key, which may be several or none. The menu entries are
// compared against exactly this list.
QList<QKeySequence> standard(QKeySequence::StandardKey key)
{
    return QKeySequence::keyBindings(key);
}

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    // Points the plugin host at the shipped files and the temporary folder once, before any test
    // builds a shell.
    void initTestCase() { pluginhost::set_app_paths_for_testing(SHIPPED_DIR, QDir::tempPath()); }
    void window_has_its_menus_and_slots();
    void save_follows_the_linked_file();
    void save_as_names_a_project_file_and_dialogs_start_beside_it();
    void save_shortcut_of_a_new_project_saves_as();
    void backups_on_first_save_data();
    void backups_on_first_save();
    void backups_for_any_file_name_data();
    void backups_for_any_file_name();
    void an_existing_temp_file_is_left_alone();
    void failed_save_keeps_the_file();
    void undo_after_save_marks_modified();
    void prompt_before_quit_data();
    void prompt_before_quit();
    void closing_the_window_asks_first();
    void autosave_follows_the_preferences();
    void a_plugin_state_change_is_an_edit();
    void autosave_interval_fits_a_timer_data();
    void autosave_interval_fits_a_timer();
    void minimise_to_tray_only_where_there_is_one_data();
    void minimise_to_tray_only_where_there_is_one();
    void app_actions_count_their_servers();
    void selection_is_remembered_per_rack();
    void update_progress_and_results();
    void install_plugin_asks_for_a_manifest();
    void status_bar_shows_each_service();
    void preferences_window_lists_components();
    void preferences_window_holds_widgets_of_the_shown_page_only();
    void add_node_filter_data();
    void add_node_filter();
    void add_node_widget_by_keys_and_mouse();
    void searchable_combo_box_filters_and_chooses();
    void about_window_and_licences();
    void hotkey_field_takes_the_window_shortcuts_data();
    void hotkey_field_takes_the_window_shortcuts();
    void saving_survives_being_killed();
};

void TestWidgets::window_has_its_menus_and_slots()
{
    Shell shell;
    QCOMPARE(shell.window.objectName(), "LumaMainWindow");
    QCOMPARE(shell.window.centralWidget(), &shell.window.splitter());
    // Three panes side by side in the central splitter.
    QCOMPARE(shell.window.splitter().count(), 3);
    QCOMPARE(shell.window.splitter().orientation(), Qt::Horizontal);
    QStringList menus;
    for (QAction* menu : shell.window.menuBar()->actions()) {
        QStringList entries;
        for (QAction* entry : menu->menu()->actions())
            entries << (entry->isSeparator() ? "-" : entry->text());
        // Each menu flattens to "Menu: entry | entry", with separators as "-". One comparison then
        // checks the texts, their order and where the separators sit.
        menus << menu->text() + ": " + entries.join(" | ");
    }
    QCOMPARE(menus, QStringList({
        "&File: &New | &Open... | &Save | Save &As... | - | &Preferences... | &Quit",
        "&Edit: &Undo | &Redo | - | Cu&t | &Copy | &Paste | &Delete | - | Select &All",
        "&Help: Open Current &Log File | Open Log &Folder | - | &Install Plugin... | "
        "Check for &Updates... | &About Lumawell",
    }));
    const QList<std::pair<const char*, QKeySequence::StandardKey>> shortcuts{
        {"&New", QKeySequence::New},   {"&Open...", QKeySequence::Open},
        {"&Quit", QKeySequence::Quit}, {"&Undo", QKeySequence::Undo},
        {"&Redo", QKeySequence::Redo}, {"Cu&t", QKeySequence::Cut},
        {"&Copy", QKeySequence::Copy}, {"&Paste", QKeySequence::Paste},
        {"&Delete", QKeySequence::Delete}, {"Select &All", QKeySequence::SelectAll},
        {"&Preferences...", QKeySequence::Preferences},
        {"&About Lumawell", QKeySequence::HelpContents},
    };
    // Each listed entry must carry exactly the platform's bindings for its key. Save and Save As
    // are left out because their shortcuts move once a file is linked, as the next test shows.
    for (const auto& [text, key] : shortcuts)
        QCOMPARE(shell.menu_entry(text)->shortcuts(), standard(key));
    // Qt shows the modified mark at the [*] placeholder, so the title's text is the same whether
    // or not the project is modified.
    QCOMPARE(shell.window.windowTitle(), "Untitled project[*] - Lumawell 0.9.4");

    // Undo and Redo follow the history; the modified mark follows the first change.
    QVERIFY(!shell.menu_entry("&Undo")->isEnabled());
    shell.add_rack();
    QVERIFY(shell.menu_entry("&Undo")->isEnabled());
    QVERIFY(shell.window.isWindowModified());
    // Undoing the only edit leaves an empty project again, yet the window stays marked modified.
    // Returning to the unsaved start does not clear the mark.
    shell.menu_entry("&Undo")->trigger();
    QCOMPARE(shell.project->racks().size(), 0);
    QVERIFY(shell.menu_entry("&Redo")->isEnabled());
    QVERIFY(shell.window.isWindowModified());
}

void TestWidgets::save_follows_the_linked_file()
{
    Shell shell;
    // With no linked file, Save is disabled and has no shortcut, and the standard Save keys
    // trigger Save As instead.
    QVERIFY(!shell.window.save_action().isEnabled());
    QVERIFY(shell.window.save_action().shortcuts().isEmpty());
    QCOMPARE(shell.window.save_as_action().shortcuts(), standard(QKeySequence::Save));

    const QString path = shell.path("show.luma");
    // The first save_to must change the linked file exactly once.
    QSignalSpy linked(&shell.model, &widgets::MainWindowViewModel::linked_project_file_changed);
    shell.add_rack();
    QVERIFY(shell.model.save_to(path));
    QCOMPARE(linked.count(), 1);
    QCOMPARE(shell.window.windowTitle(), "show.luma[*] - Lumawell 0.9.4");
    QVERIFY(shell.window.save_action().isEnabled());
    // Once a file is linked, the Save keys move to Save and Save As takes the SaveAs keys.
    QCOMPARE(shell.window.save_action().shortcuts(), standard(QKeySequence::Save));
    QCOMPARE(shell.window.save_as_action().shortcuts(), standard(QKeySequence::SaveAs));
    QVERIFY(!shell.model.is_project_modified());
    QCOMPARE(rack_names(read_all(path)), QStringList({"Rack 1"}));

    // Save writes to the linked file without asking.
    shell.add_rack();
    // Any dialog raised while this is alive would appear in seen, which must stay empty.
    DialogAnswers none;
    shell.window.save_action().trigger();
    QVERIFY(none.seen.isEmpty());
    QCOMPARE(rack_names(read_all(path)), QStringList({"Rack 1", "Rack 2"}));
}

void TestWidgets::save_shortcut_of_a_new_project_saves_as()
{
    Shell shell;
    shell.add_rack();
    shell.window.show();
    // The window must be active before the key sequence reaches its shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    const QString path = shell.path("new.luma");
    DialogAnswers answers;
    // The queued answer picks the file in the Save As dialog that the Save shortcut opens. seen
    // records that dialog's title.
    answers.then(DialogAnswers::choose_file(path));
    QTest::keySequence(&shell.window, standard(QKeySequence::Save).first());
    QCOMPARE(answers.seen, QStringList({"Save Project As"}));
    QCOMPARE(shell.model.linked_project_file(), path);
    QCOMPARE(rack_names(read_all(path)), QStringList({"Rack 1"}));
}

void TestWidgets::backups_on_first_save_data()
{
    // versions is the save_versions setting. before and after are the three-digit numbers of the
    // show.NNN.luma backups on disk before and after the first save.
    QTest::addColumn<int>("versions");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // log holds the expected info lines, with the folder stripped. In the first row, three
    // versions with four backups: 001 and 002 are deleted, leaving 003 and 004. The old file then
    // takes 001, giving 001, 003, 004.
    QTest::addColumn<QStringList>("log");
    // Backups are listed oldest first; each is a minute newer than the one before.
    QTest::newRow("three versions, four backups: two go, the old file takes the lowest number")
        << 3 << QStringList{"001", "002", "003", "004"} << QStringList{"001", "003", "004"}
        << QStringList{"Deleting stale backup file show.001.luma",
                       "Deleting stale backup file show.002.luma",
                       "Backing up saved project to show.001.luma"};
    // Age decides, not number. 004 is written first, so it is the oldest and goes. With 001 still
    // present, 002 is the lowest free number.
    QTest::newRow("freed numbers are reused in any order")
        << 2 << QStringList{"004", "001"} << QStringList{"001", "002"}
        << QStringList{"Deleting stale backup file show.004.luma",
                       "Backing up saved project to show.002.luma"};
    // With a single version, no backup is made and none is removed, so nothing is logged.
    QTest::newRow("one version keeps no backup and deletes none")
        << 1 << QStringList{"001", "002"} << QStringList{"001", "002"} << QStringList{};
    QTest::newRow("first backup") << 3 << QStringList{} << QStringList{"001"}
                                  << QStringList{"Backing up saved project to show.001.luma"};
}

void TestWidgets::backups_on_first_save()
{
    QFETCH(int, versions);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, log);
    Shell shell;
    base::ConfigManager::instance().save_versions = versions;
    const QString path = shell.path("show.luma");
    // Backups are dated a day back and one minute apart in list order. The first one listed is
    // therefore the oldest, whatever its number.
    QDateTime age = QDateTime::currentDateTime().addDays(-1);
    for (const QString& number : before) {
        write_file(shell.path("show." + number + ".luma"), "backup " + number.toUtf8(), age);
        age = age.addSecs(60);
    }
    // The file on disk holds an empty project's document, so the backup made from it must equal
    // these bytes exactly.
    const QByteArray old_file = project::project_document(model::Project());
    write_file(path, old_file);
    shell.set_project(path);
    shell.add_rack();

    // Captures info messages from here on. take() returns what arrived since the last take, so the
    // second save is checked on its own.
    test::LogCapture lines(QtInfoMsg);
    QVERIFY(shell.model.save_to(path));
    QStringList logged = lines.take();
    // Log lines carry full paths. Stripping the folder leaves the bare names the data table lists.
    logged.replaceInStrings(shell.dir.path() + "/", "");
    QCOMPARE(logged, log);
    QStringList left = QDir(shell.dir.path()).entryList({"show.???.luma"}, QDir::Files, QDir::Name);
    // Reduces each backup's name to its three digits, for comparison with after.
    left.replaceInStrings(QRegularExpression("show\\.(\\d+)\\.luma"), "\\1");
    QCOMPARE(left, after);
    QCOMPARE(rack_names(read_all(path)), QStringList({"Rack 1"}));
    // The last log line names the new backup, for example "Backing up saved project to
    // show.001.luma". completeBaseName drops ".luma", and right(3) leaves "001".
    if (versions > 1)
        QCOMPARE(read_all(shell.path("show." + QFileInfo(log.last()).completeBaseName().right(3) + ".luma")),
                 old_file);

    // Later saves of this project keep no further backup.
    shell.add_rack();
    QVERIFY(shell.model.save_to(path));
    QVERIFY(lines.take().isEmpty());
    QCOMPARE(QDir(shell.dir.path()).entryList({"show.???.luma"}).size(), after.size());
    // No temporary file from either save is left beside the project.
    QCOMPARE(QDir(shell.dir.path()).entryList({"*.temp*"}), QStringList());
}

void TestWidgets::backups_for_any_file_name_data()
{
    QTest::addColumn<QString>("name");
    // Files beside it that are not its backups, and a name that something else holds.
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<QString>("in_the_way");
    // After four runs that each open and save once: each backup as "number: racks in it".
    QTest::addColumn<QStringList>("backups");
    // Four runs with three versions. Runs one to three back up the file as it was, with 0, 1 and 2
    // racks, as 001 to 003. Run four deletes the oldest, 001, and reuses its number for the 3-rack
    // file. That gives "001: 3", "002: 1", "003: 2".
    const QStringList plain{"001: 3", "002: 1", "003: 2"};
    // Each row's others could be taken for backups under a pattern match, a case-insensitive match
    // or a loose reading of the name. They must be neither counted nor touched, so the name is
    // matched literally.
    QTest::newRow("brackets") << "Show [Main].luma" << QStringList{"Show M.001.luma", "Show a.002.luma"} << "" << plain;
    QTest::newRow("asterisk") << "Show *.luma" << QStringList{"Show live.001.luma"} << "" << plain;
    QTest::newRow("question mark") << "Show ?.luma" << QStringList{"Show 1.001.luma"} << "" << plain;
    QTest::newRow("leading dot") << ".show.luma" << QStringList{"show.001.luma"} << "" << plain;
    QTest::newRow("spaces") << "my big show.luma" << QStringList{"my big show.luma.001"} << "" << plain;
    QTest::newRow("case twin beside it")
        << "show.luma" << QStringList{"SHOW.luma", "SHOW.001.luma", "SHOW.002.luma", "Show.003.luma", "show.001.LUMA"}
        << "" << plain;
    // A folder already named show.001.luma keeps that number taken. The same rotation then uses
    // 002 to 004.
    QTest::newRow("a folder holds the first number")
        << "show.luma" << QStringList{} << "show.001.luma" << QStringList{"002: 3", "003: 1", "004: 2"};
    // The same holds for a symbolic link to a missing target, which QFileInfo::exists reports as
    // absent because it follows the link.
    QTest::newRow("a dangling link holds the first number")
        << "show.luma" << QStringList{} << "link:show.001.luma" << QStringList{"002: 3", "003: 1", "004: 2"};
}

void TestWidgets::backups_for_any_file_name()
{
    QFETCH(QString, name);
    QFETCH(QStringList, others);
    QFETCH(QString, in_the_way);
    QFETCH(QStringList, backups);
    Shell shell;
    base::ConfigManager::instance().save_versions = 3;
    // Every time is relative to a day ago. The others are stamped before the project file, and
    // each run's save after it.
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    for (const QString& other : others)
        write_file(shell.path(other), "not a backup of it", start.addSecs(-60));
    // in_the_way is either "link:" plus a name, made into a link to the nonexistent "nowhere", or
    // a plain name, made into a folder.
    if (in_the_way.startsWith("link:"))
        QVERIFY(QFile::link(shell.path("nowhere"), shell.path(in_the_way.mid(5))));
    else if (!in_the_way.isEmpty())
        QVERIFY(QDir().mkpath(shell.path(in_the_way)));
    const QString path = shell.path(name);
    write_file(path, project::project_document(model::Project()), start);
    // Four runs, each opening the project, adding a rack and saving once; each a minute later.
    for (int run = 1; run <= 4; ++run) {
        shell.set_project(path);
        shell.add_rack();
        QVERIFY(shell.model.save_to(path));
        // Each run's saved file is stamped a minute after the previous one, so the files' ages
        // keep the run order whatever the real clock did.
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadWrite));
        QVERIFY(saved.setFileTime(start.addSecs(60 * run), QFileDevice::FileModificationTime));
    }
    // Four runs, each adding one rack.
    QCOMPARE(rack_names(read_all(path)).size(), 4);
    QStringList found;
    // A backup's name is the project's complete base name, a dot and three digits. For "Show
    // [Main].luma" that is "Show [Main].001.luma", so the number starts just after the base name
    // and its dot.
    for (const QFileInfo& backup : base::numbered_backups(path)) {
        const QString number = backup.fileName().mid(QFileInfo(path).completeBaseName().size() + 1, 3);
        found << number + ": " + QString::number(rack_names(read_all(backup.filePath())).size());
    }
    found.sort();
    QCOMPARE(found, backups);
    for (const QString& other : others)
        QCOMPARE(read_all(shell.path(other)), "not a backup of it");
    // The folder must hold exactly the others, the project, its backups and whatever was in the
    // way. There must be no temporaries or hidden leftovers.
    QStringList expected_files = others;
    expected_files << name;
    for (const QString& backup : backups)
        expected_files << QFileInfo(path).completeBaseName() + "." + backup.left(3) + ".luma";
    if (!in_the_way.isEmpty())
        expected_files << in_the_way.mid(in_the_way.startsWith("link:") ? 5 : 0);
    expected_files.sort();
    // Hidden and System are included so that names with a leading dot and dangling links are
    // listed too.
    QStringList files = QDir(shell.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot);
    files.removeAll("settings.ini");
    files.sort();
    QCOMPARE(files, expected_files);
}

void TestWidgets::an_existing_temp_file_is_left_alone()
{
    Shell shell;
    const QString path = shell.path("show.luma");
    write_file(path + ".temp", "left over");
    // Taken temporary names are skipped by appending a counter. With show.luma.temp present the
    // name is show.luma.temp1; with temp1 present as well, it is temp2.
    QCOMPARE(base::temporary_save_name(path), path + ".temp1");
    write_file(path + ".temp1", "left over too");
    QCOMPARE(base::temporary_save_name(path), path + ".temp2");
    // Removing temp1 frees that name again. The save uses it and moves it into place, so
    // afterwards it is gone while the older .temp keeps its contents.
    QFile::remove(path + ".temp1");
    shell.add_rack();
    QVERIFY(shell.model.save_to(path));
    QCOMPARE(read_all(path + ".temp"), "left over");
    QVERIFY(!QFileInfo::exists(path + ".temp1"));
    QCOMPARE(rack_names(read_all(path)), QStringList({"Rack 1"}));
}

void TestWidgets::failed_save_keeps_the_file()
{
    Shell shell;
    // A folder where the file should be: the written document cannot take its place.
    const QString path = shell.path("show.luma");
    QVERIFY(QDir().mkpath(path));
    write_file(path + "/inside", "old contents");
    shell.add_rack();
    DialogAnswers answers;
    // The save's error appears in a message box, which is answered with OK.
    answers.then(DialogAnswers::press(QMessageBox::Ok));
    QVERIFY(!shell.model.save_to(path));
    QCOMPARE(answers.seen.size(), 1);
    // Only the start of the message is fixed, since the rest is the system's reason. The whole
    // text is printed if the check fails.
    QVERIFY2(answers.seen.first().startsWith("Cannot save the project: The project could not be saved: "),
             qPrintable(answers.seen.first()));
    QCOMPARE(read_all(path + "/inside"), "old contents");
    // A failed save leaves the project modified and links no file.
    QVERIFY(shell.model.is_project_modified());
    QCOMPARE(shell.model.linked_project_file(), QString());
    // The written document stays for the user to rescue.
    QCOMPARE(rack_names(read_all(path + ".temp")), QStringList({"Rack 1"}));
}

void TestWidgets::undo_after_save_marks_modified()
{
    Shell shell;
    QSignalSpy modified(&shell.model, &widgets::MainWindowViewModel::is_project_modified_changed);
    shell.add_rack();
    QVERIFY(shell.model.save_to(shell.path("show.luma")));
    // Two changes: adding the rack made the project modified, and the save made it unmodified.
    QCOMPARE(modified.count(), 2);
    QVERIFY(!shell.window.isWindowModified());
    // Undoing past the saved state makes the project modified again, a third change.
    shell.commands.undo();
    QCOMPARE(modified.count(), 3);
    QVERIFY(shell.model.is_project_modified());
    QVERIFY(shell.window.isWindowModified());
}

void TestWidgets::prompt_before_quit_data()
{
    // buttons are the answers in order. The first answers the unsaved-changes prompt; a second
    // answers the file dialog or the error box that follows.
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<int>("racks_written");
    // A button of −1 cancels the file dialog, 1 chooses the file; −1 racks: the save fails.
    QTest::newRow("cancel keeps running") << QList<int>{QMessageBox::Cancel} << true << false << 0;
    QTest::newRow("discard quits without writing") << QList<int>{QMessageBox::Discard} << true << true << 0;
    // The linked file held one rack, and Save writes the second, so the file has two.
    QTest::newRow("save writes the linked file and quits") << QList<int>{QMessageBox::Save} << true << true << 2;
    QTest::newRow("save as cancelled cancels quit") << QList<int>{QMessageBox::Save, -1} << false << false << 0;
    QTest::newRow("save as chosen quits") << QList<int>{QMessageBox::Save, 1} << false << true << 2;
    // A folder took the file's place: the save fails, its error shows, and nothing is lost.
    QTest::newRow("failed save keeps running") << QList<int>{QMessageBox::Save, QMessageBox::Ok}
                                               << true << false << -1;
}

void TestWidgets::prompt_before_quit()
{
    QFETCH(QList<int>, buttons);
    QFETCH(bool, linked);
    QFETCH(bool, quit);
    QFETCH(int, racks_written);
    Shell shell;
    const QString path = shell.path("show.luma");
    // Either way there are unsaved changes. When linked, the first rack is saved and a second
    // added; otherwise both racks are added without saving.
    if (linked) {
        shell.add_rack();
        QVERIFY(shell.model.save_to(path));
    } else {
        shell.add_rack();
    }
    shell.add_rack();
    // For the failing row, the file is replaced by a folder with something inside, so writing
    // there cannot succeed.
    if (racks_written < 0) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path + "/inside"));
    }
    // before is empty when nothing is at the path yet or the path is a folder. Reading an
    // untouched path afterwards gives the same.
    const QByteArray before = read_all(path);
    DialogAnswers answers;
    // Turns the row's codes into queued answers: -1 rejects, 1 picks the path in the file dialog,
    // and anything else presses that standard button.
    for (int button : buttons) {
        if (button == -1)
            answers.then(DialogAnswers::reject());
        else if (button == 1)
            answers.then(DialogAnswers::choose_file(path));
        else
            answers.then(DialogAnswers::press(QMessageBox::StandardButton(button)));
    }
    shell.menu_entry("&Quit")->trigger();
    QCOMPARE(shell.quit_requests, quit ? 1 : 0);
    QCOMPARE(shell.model.is_quitting(), quit);
    // Every queued answer was used, so each expected dialog appeared.
    QCOMPARE(answers.unused(), size_t(0));
    QCOMPARE(answers.seen.first(),
             "Unsaved changes: The project has changes that are not saved. Save them first?");
    if (racks_written > 0)
        QCOMPARE(rack_names(read_all(path)).size(), racks_written);
    else
        QCOMPARE(read_all(path), before);

    // Quitting closes the windows, which ask nothing more.
    if (quit) {
        DialogAnswers none;
        // Once quitting, closing the window must not prompt again, even in the discard case where
        // nothing was saved.
        shell.window.show();
        QVERIFY(shell.window.close());
        QVERIFY(none.seen.isEmpty());
    }
}

void TestWidgets::closing_the_window_asks_first()
{
    Shell shell;
    shell.window.show();
    shell.add_rack();
    DialogAnswers answers;
    answers.then(DialogAnswers::press(QMessageBox::Cancel));
    // Cancel refuses the close, so close() returns false and the window stays visible.
    QVERIFY(!shell.window.close());
    QVERIFY(shell.window.isVisible());
    answers.then(DialogAnswers::press(QMessageBox::Discard));
    // Discard lets it close. Each of the two attempts asked once.
    QVERIFY(shell.window.close());
    QCOMPARE(answers.seen.size(), 2);
}

void TestWidgets::autosave_follows_the_preferences()
{
    Shell shell;
    base::ConfigManager& config = base::ConfigManager::instance();
    const QTimer& timer = shell.model.autosave_timer();
    QVERIFY(timer.isActive());
    // The interval is in milliseconds: five minutes is 300000.
    QCOMPARE(timer.interval(), 5 * 60000);
    config.set_autosave_minutes(7);
    QCOMPARE(timer.interval(), 7 * 60000);
    config.set_autosave_enabled(false);
    QVERIFY(!timer.isActive());
    config.set_autosave_enabled(true);
    QVERIFY(timer.isActive());

    // Emits the timer's timeout directly instead of waiting minutes. The cast is needed because
    // the view model hands out the timer as const and invokeMethod takes a non-const object.
    const auto tick = [&timer] { QMetaObject::invokeMethod(const_cast<QTimer*>(&timer), "timeout"); };
    // Never saved: nothing to save to.
    shell.add_rack();
    tick();
    QVERIFY(shell.model.is_project_modified());
    const QString path = shell.path("show.luma");
    QVERIFY(shell.model.save_to(path));
    const QByteArray saved = read_all(path);
    tick(); // unmodified: untouched
    QCOMPARE(read_all(path), saved);
    shell.add_rack();
    tick();
    // A modified, linked project is saved on the tick, so it is no longer modified and the file
    // holds both racks.
    QVERIFY(!shell.model.is_project_modified());
    QCOMPARE(rack_names(read_all(path)).size(), 2);
}

void TestWidgets::a_plugin_state_change_is_an_edit()
{
    Shell shell;
    const QString path = shell.path("show.luma");
    shell.add_rack();
    QVERIFY(shell.model.save_to(path));
    shell.set_project(path);
    QVERIFY(!shell.model.is_project_modified());
    // What a node reports through luma_node_mark_modified (a Stream Deck key linked).
    emit shell.manager->node_saved_state_changed(QUuid::createUuid());
    // The signal carries a fresh id that matches no node, and it still marks the project modified.
    QVERIFY(shell.model.is_project_modified());
    QVERIFY(shell.window.isWindowModified());
    // The change is no command, so there is nothing to undo.
    QVERIFY(!shell.commands.can_undo());
    // So quitting asks, and autosave writes it.
    DialogAnswers answers;
    answers.then(DialogAnswers::press(QMessageBox::Cancel));
    // Quitting asks because the project counts as modified, and Cancel stops the quit.
    shell.model.quit();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(shell.quit_requests, 0);
    // Autosave writes it to the linked file, which clears the mark.
    QMetaObject::invokeMethod(const_cast<QTimer*>(&shell.model.autosave_timer()), "timeout");
    QVERIFY(!shell.model.is_project_modified());
}

void TestWidgets::autosave_interval_fits_a_timer_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("interval");
    // The whole minutes that fit in an int of milliseconds.
    const int longest = 35791 * 60000;
    // An int holds at most 2147483647 ms. 35791 minutes is 2147460000 ms, while 35792 minutes
    // would be 2147520000 ms, past the limit.
    QTest::newRow("the longest that fits") << 35791 << longest;
    QTest::newRow("one more would wrap to negative") << 35792 << longest;
    // 71583 minutes is 4294980000 ms. Reduced to 32 bits, that wraps to 12704 ms.
    QTest::newRow("twice as much would wrap to 12.7 s") << 71583 << longest;
    QTest::newRow("the largest preference") << std::numeric_limits<int>::max() << longest;
    // Zero and negative minutes are raised to one minute, 60000 ms. Every other value is capped at
    // the longest.
    QTest::newRow("zero would save on every pass") << 0 << 60000;
    QTest::newRow("negative") << -5 << 60000;
}

void TestWidgets::autosave_interval_fits_a_timer()
{
    QFETCH(int, minutes);
    QFETCH(int, interval);
    Shell shell;
    const QTimer& timer = shell.model.autosave_timer();
    // Changing the minutes must restart the timer, not only change its interval.
    base::ConfigManager::instance().set_autosave_minutes(minutes);
    QCOMPARE(timer.interval(), interval);
    // It stays running whatever the value.
    QVERIFY(timer.isActive());
    // Armed again with the new interval.
    QVERIFY2(timer.remainingTime() > interval - 60000, qPrintable(QString::number(timer.remainingTime())));
}

void TestWidgets::minimise_to_tray_only_where_there_is_one_data()
{
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("preference");
    QTest::newRow("tray and preference on") << true << true;
    QTest::newRow("no tray") << false << true;
    QTest::newRow("preference off") << true << false;
}

void TestWidgets::minimise_to_tray_only_where_there_is_one()
{
    QFETCH(bool, tray);
    QFETCH(bool, preference);
    Shell shell;
    base::ConfigManager::instance().minimize_to_tray = preference;
    // Replaces the window's check for a system tray, so both answers can be tried on any machine.
    shell.window.tray_available = [tray] { return tray; };
    shell.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shell.window));
    // The window hides only when a tray is available and the preference is on. The hide may come
    // later, so QTRY_COMPARE polls for it.
    shell.window.setWindowState(Qt::WindowMinimized);
    const bool to_tray = tray && preference;
    QTRY_COMPARE(shell.window.isVisible(), !to_tray);
    // A tray icon exists exactly when the window went to the tray.
    QCOMPARE(shell.window.tray_icon() != nullptr, to_tray);
    if (!to_tray)
        return;
    QCOMPARE(shell.window.tray_icon()->toolTip(), "Lumawell");
    QStringList entries;
    for (QAction* entry : shell.window.tray_menu().actions())
        entries << (entry->isSeparator() ? "-" : entry->text() + (entry->isEnabled() ? "" : " (off)"));
    QCOMPARE(entries, QStringList({"Lumawell 0.9.4 (off)", "-", "Open Lumawell", "Quit"}));
    // QuitRole lets Qt place the quit entry where the platform expects it.
    QCOMPARE(shell.window.tray_menu().actions().last()->menuRole(), QAction::QuitRole);
    // A double click on the icon restores the window and removes the icon.
    emit shell.window.tray_icon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(shell.window.isVisible());
    QVERIFY(!shell.window.isMinimized());
    QCOMPARE(shell.window.tray_icon(), nullptr);
}

void TestWidgets::app_actions_count_their_servers()
{
    // The bound QAction is enabled while at least one ActiveAppAction serving this action is
    // enabled.
    widgets::AppAction action;
    QAction entry;
    action.bind(entry);
    QVERIFY(!entry.isEnabled());
    QSignalSpy enabled(&action, &widgets::AppAction::is_enabled_changed);
    auto first = std::make_unique<widgets::ActiveAppAction>(action);
    widgets::ActiveAppAction second(action);
    QSignalSpy first_ran(first.get(), &widgets::ActiveAppAction::triggered);
    QSignalSpy second_ran(&second, &widgets::ActiveAppAction::triggered);
    first->set_enabled(true);
    second.set_enabled(true);
    // Enabling the second server changes nothing visible. is_enabled_changed fires once, when the
    // count goes from zero to one.
    QCOMPARE(enabled.count(), 1);
    QVERIFY(entry.isEnabled());
    second.set_enabled(false);
    // Triggering the entry reaches only enabled servers: first runs, and the disabled second does
    // not.
    entry.trigger();
    QCOMPARE(first_ran.count(), 1);
    QCOMPARE(second_ran.count(), 0);
    // A server that goes while enabled gives its count back.
    first.reset();
    // Destroying the last enabled server drops the count to zero and disables the entry, which is
    // the second change.
    QCOMPARE(enabled.count(), 2);
    QCOMPARE(enabled.last().first().toBool(), false);
    QVERIFY(!entry.isEnabled());

    // The Edit menu's entries are bound to the process-wide actions.
    Shell shell;
    QAction* copy = shell.menu_entry("&Copy");
    QVERIFY(!copy->isEnabled());
    // The shell's Copy entry follows a server of the process-wide copy action in the same way as
    // the local action above.
    widgets::ActiveAppAction server(widgets::app_actions().copy);
    QSignalSpy copied(&server, &widgets::ActiveAppAction::triggered);
    server.set_enabled(true);
    QVERIFY(copy->isEnabled());
    copy->trigger();
    QCOMPARE(copied.count(), 1);
}

void TestWidgets::selection_is_remembered_per_rack()
{
    Shell shell;
    shell.add_rack();
    shell.add_rack();
    const QList<QUuid> racks = shell.project->profile().rack_ids();
    // One node, placed at index 0 of the first rack.
    shell.commands.execute(engine::create_node_command(*shell.project, "test.none", QUuid::createUuid(), {racks[0], {}, 0}));
    const QUuid node = shell.project->rack(racks[0])->children().at(0);
    QSignalSpy rack_changed(&shell.model, &widgets::MainWindowViewModel::selected_rack_changed);
    QSignalSpy node_changed(&shell.model, &widgets::MainWindowViewModel::selected_node_changed);
    shell.model.select_rack(racks[0]);
    shell.model.select_node(node);
    // Moving to the second rack clears the node. Going back restores the node chosen in the first
    // rack.
    shell.model.select_rack(racks[1]);
    QCOMPARE(shell.model.selected_node(), QUuid());
    shell.model.select_rack(racks[0]);
    QCOMPARE(shell.model.selected_node(), node);
    // The first select_rack changes no node. The node then changes on select_node and on both rack
    // switches, three times in all.
    QCOMPARE(rack_changed.count(), 3);
    QCOMPARE(node_changed.count(), 3);
    // Removing the selected node or rack clears the selection.
    shell.commands.undo();
    // Undoing the creation removes the node, which also clears its selection.
    QCOMPARE(shell.model.selected_node(), QUuid());
    shell.model.select_rack_and_node(racks[1], node); // not in that rack
    QCOMPARE(shell.model.selected_rack(), racks[1]);
    QCOMPARE(shell.model.selected_node(), QUuid());
}

void TestWidgets::save_as_names_a_project_file_and_dialogs_start_beside_it()
{
    Shell shell;
    QStringList folders;
    // Wraps an answer so that it first records the folder the file dialog opened in.
    const auto note_folder = [&folders](const DialogAnswers::Answer& then) {
        return [&folders, then](QWidget* dialog) {
            folders << qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
            then(dialog);
        };
    };
    // A new project starts in the user's home, not wherever the program was started.
    DialogAnswers answers;
    // Choosing "show" without a suffix saves to show.luma, and no file named "show" is created.
    answers.then(note_folder(DialogAnswers::choose_file(shell.path("show"))));
    QVERIFY(shell.model.save_as());
    QCOMPARE(shell.model.linked_project_file(), shell.path("show.luma"));
    QVERIFY(QFile::exists(shell.path("show.luma")));
    QVERIFY(!QFile::exists(shell.path("show")));
    // A typed suffix stays; Open and Save As now start in the project's folder.
    answers.then(note_folder(DialogAnswers::choose_file(shell.path("other.xml"))));
    QVERIFY(shell.model.save_as());
    QCOMPARE(shell.model.linked_project_file(), shell.path("other.xml"));
    answers.then(note_folder(DialogAnswers::reject()));
    shell.model.open_project();
    // Three dialogs: the first opens in the home folder, and the second and third, after a file is
    // linked, in the project's folder.
    QCOMPARE(folders, QStringList({QDir::homePath(), QDir(shell.dir.path()).absolutePath(),
                                   QDir(shell.dir.path()).absolutePath()}));
    QCOMPARE(answers.unused(), size_t(0));
}

void TestWidgets::update_progress_and_results()
{
    Shell shell;
    // The progress dialog is looked up afresh each time; the result is null once the dialog has
    // gone.
    const auto progress = [&shell] { return shell.window.findChild<QProgressDialog*>(); };
    // A background check that finds nothing leaves no trace.
    shell.updates.check(widgets::UpdateManager::checking_in_background);
    // A background check shows no progress.
    QVERIFY(!shell.model.is_showing_update_progress());
    DialogAnswers answers;
    shell.updates.set_state(widgets::UpdateManager::idle);
    // Waits briefly so that any delayed message would have had time to open.
    QTest::qWait(30);
    QVERIFY(answers.seen.isEmpty());

    // A check the user asked for shows its progress and its empty result.
    shell.menu_entry("Check for &Updates...")->trigger();
    // The menu asks the update manager once more: one background check and one shown check, two in
    // all.
    QCOMPARE(shell.updates.checks, 2);
    QVERIFY(shell.model.is_showing_update_progress());
    QVERIFY(progress() && progress()->isVisible());
    QCOMPARE(progress()->labelText(), "Checking for updates...");
    // The result box is answered with OK, and its title and text are recorded.
    answers.then(DialogAnswers::press(QMessageBox::Ok));
    shell.updates.set_state(widgets::UpdateManager::idle);
    QCOMPARE(answers.seen, QStringList({"Checking for updates...: Lumawell and its plugins are up to date."}));
    QTRY_VERIFY(!progress());

    // A running background check becomes a shown one without a second request; cancelling
    // hides the progress and the result stays silent.
    shell.updates.check(widgets::UpdateManager::checking_in_background);
    // check_for_updates finds a check already running and only shows its progress, so the count
    // stays at three instead of four.
    shell.model.check_for_updates();
    QCOMPARE(shell.updates.checks, 3);
    QVERIFY(shell.model.is_showing_update_progress());
    // The dialog's button stops the progress from showing.
    QTest::mouseClick(progress()->findChild<QPushButton*>(), Qt::LeftButton);
    QVERIFY(!shell.model.is_showing_update_progress());
    QTRY_VERIFY(!progress());
    shell.updates.set_state(widgets::UpdateManager::idle);
    QTest::qWait(30);
    // Still only the one box from before, so a check whose progress was cancelled reports nothing.
    QCOMPARE(answers.seen.size(), 1);
}

void TestWidgets::install_plugin_asks_for_a_manifest()
{
    Shell shell;
    QSignalSpy errored(&shell.updates, &widgets::UpdateManager::install_plugin_errored);
    DialogAnswers answers;
    // Rejecting the prompt for a manifest installs nothing and reports no error.
    answers.then(DialogAnswers::reject());
    shell.menu_entry("&Install Plugin...")->trigger();
    QCOMPARE(errored.count(), 0);
    answers.then(DialogAnswers::enter_text("https://example.invalid/manifest.json"));
    // An entered address reaches the update manager, which reports an error.
    shell.menu_entry("&Install Plugin...")->trigger();
    QCOMPARE(answers.seen, QStringList({"Install Plugin", "Install Plugin"}));
    QCOMPARE(errored.count(), 1); // nothing installs plugins yet
}

void TestWidgets::status_bar_shows_each_service()
{
    Shell shell;
    auto* row = shell.window.statusBar()->findChild<widgets::ServiceIndicators*>();
    QVERIFY(row);
    // Collects "text | tooltip" for each visible indicator, in child order.
    const auto shown = [row] {
        QStringList texts;
        for (const QToolButton* indicator : row->findChildren<QToolButton*>()) {
            if (!indicator->isHidden())
                texts << indicator->text() + " | " + indicator->toolTip();
        }
        return texts;
    };
    QVERIFY(shown().isEmpty());
    // A plugin record built and accepted by hand, then handed to the list. plugin is the C handle
    // that the service calls take.
    auto record = std::make_unique<pluginhost::Plugin>("io.example.services", QDir::tempPath());
    engine::PluginInfo info;
    info.id = "io.example.services";
    info.name = "Services";
    record->accept(info, {});
    luma_plugin* plugin = pluginhost::to_handle(record.get());
    shell.plugins.add(std::move(record));

    // One indicator per service, following each report; the reason is the tooltip.
    luma_plugin_set_service_state(plugin, "chat", "Chat", LUMA_SERVICE_NOT_SET_UP, "No account is linked.");
    luma_plugin_set_service_state(plugin, "obs", "OBS", LUMA_SERVICE_CONNECTING, nullptr);
    // With no reason given, the tooltip offers the preferences instead.
    QCOMPARE(shown(), QStringList({"Chat: not set up | No account is linked.",
                                   "OBS: connecting | Click to open its preferences"}));
    luma_plugin_set_service_state(plugin, "obs", "OBS", LUMA_SERVICE_FAILED,
                                  "Cannot reach OBS at 127.0.0.1:4455 (connection refused).");
    luma_plugin_set_service_state(plugin, "chat", "Chat", LUMA_SERVICE_CONNECTED, nullptr);
    QCOMPARE(shown(), QStringList({"Chat: connected | Click to open its preferences",
                                   "OBS: failed | Cannot reach OBS at 127.0.0.1:4455 (connection refused)."}));
    // An unknown state value, 99, shows as failed with the given reason.
    luma_plugin_set_service_state(plugin, "chat", "Chat", 99, "odd");
    QCOMPARE(shown().value(0), "Chat: failed | odd");
    // A hidden service leaves the view, so only the other service remains.
    luma_plugin_set_service_state(plugin, "chat", "Chat", LUMA_SERVICE_HIDDEN, nullptr);
    QCOMPARE(shown().size(), 1);

    // A click opens the preferences on that plugin's page.
    DialogAnswers answers;
    answers.then(DialogAnswers::reject());
    // The click opens the preferences, which are rejected. The settings key then names this
    // plugin's page.
    QTest::mouseClick(row->findChild<QToolButton*>(), Qt::LeftButton);
    QTRY_COMPARE(answers.seen, QStringList({"Preferences"}));
    QCOMPARE(shell.settings.value("PreferencesWindow/OpenPanel").toString(), "io.example.services");

    // A plugin that goes takes its indicators along.
    auto going = std::make_unique<pluginhost::Plugin>("io.example.going", QDir::tempPath());
    // This record is not in the list, yet its service still appears beside the others. Destroying
    // the record removes it.
    luma_plugin_set_service_state(pluginhost::to_handle(going.get()), "feed", "Feed", LUMA_SERVICE_CONNECTED, nullptr);
    QCOMPARE(shown().size(), 2);
    going.reset();
    QCOMPARE(shown(), QStringList({"OBS: failed | Cannot reach OBS at 127.0.0.1:4455 (connection refused)."}));
}

namespace {

// Each page holds a single checkbox, so a page's widgets can be found by looking for a QCheckBox.
void build_general(luma_ui* ui)
{
    lui_checkbox(ui, "general", "General option", true);
}

void build_plugin(luma_ui* ui)
{
    lui_checkbox(ui, "plugin", "Plugin option", false);
}

// The application's record and one plugin, each with a preferences page.
struct Components {
    // The host's own record is at index 0 and the example plugin at index 1, the indices the
    // preferences tests select.
    Components()
    {
        pluginhost::EntryPoints own;
        own.preferences.build = build_general;
        list.add(pluginhost::make_host_plugin(own, {}));
        auto plugin = std::make_unique<pluginhost::Plugin>("io.example.plugin", QDir::tempPath());
        engine::PluginInfo info;
        info.id = "io.example.plugin";
        info.name = "Example plugin";
        info.version = QVersionNumber(1, 2);
        info.author = "Someone";
        pluginhost::EntryPoints entry;
        entry.preferences.build = build_plugin;
        plugin->accept(info, entry);
        list.add(std::move(plugin));
        // Every component's surface gets a collection page and is built once, before any window
        // shows it.
        for (const auto& component : list.plugins()) {
            lui::attach_collection_page(component->preferences->surface(),
                                        component->preferences->commands());
            component->preferences->surface().rebuild();
        }
    }
    // A component's page, shown from now on for the fixture's life.
    QWidget* page(size_t index)
    {
        // The view is stored in views, so the page outlives this call. Later calls for the same
        // index return the same widget.
        lui::PageView& view = views[index];
        if (!view.widget())
            view = lui::show_page(list.plugins()[index]->preferences->surface());
        return view.widget();
    }

    pluginhost::PluginList list;
    // A view held here keeps its page alive after any window that showed it has gone.
    std::map<size_t, lui::PageView> views;
};

} // namespace

void TestWidgets::preferences_window_holds_widgets_of_the_shown_page_only()
{
    Components components;
    widgets::PreferencesWindowViewModel model(components.list);
    QPointer<QWidget> general;
    {
        widgets::PreferencesWindow window(model);
        // No other view holds this page, so the QPointer goes null as soon as the window releases
        // it.
        general = window.shown_page();
        QVERIFY(general && general->findChild<QCheckBox*>());
        // Selecting index 1 shows the plugin's page and releases the general page at once.
        model.select(1);
        QPointer<QWidget> plugin = window.shown_page();
        QVERIFY(plugin && plugin->findChild<QCheckBox*>());
        QVERIFY(!general); // released when the other page came
        general = plugin;
    }
    QVERIFY(!general); // and the last one when the window closed
}

void TestWidgets::preferences_window_lists_components()
{
    Components components;
    // The plugin page is created through the fixture first, so the window must show that same
    // widget.
    QPointer<QWidget> plugin_page = components.page(1);
    {
        widgets::PreferencesWindowViewModel model(components.list);
        widgets::PreferencesWindow window(model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QListWidget& list = window.list();
        QStringList rows;
        for (int row = 0; row < list.count(); ++row)
            rows << list.item(row)->text();
        // Rows are General, a Plugins heading, then each plugin. The model's index counts
        // components only, so row 2 is index 1.
        QCOMPARE(rows, QStringList({"General", "Plugins", "Example plugin"}));
        QCOMPARE(model.selected(), 0);
        QCOMPARE(window.shown_page(), components.page(0));

        // The heading takes neither a click nor the keyboard.
        QSignalSpy changed(&model, &widgets::PreferencesWindowViewModel::selected_plugin_changed);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
        QCOMPARE(model.selected(), 0);
        QVERIFY(!list.item(1)->isSelected());
        list.setFocus();
        // Down from General skips the heading and lands on the plugin.
        QTest::keyClick(&list, Qt::Key_Down);
        QVERIFY(!list.item(1)->isSelected());
        QCOMPARE(model.selected(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(window.shown_page(), plugin_page.data());
        QStringList labels;
        for (QLabel* label : window.findChildren<QLabel*>())
            labels << label->text();
        QVERIFY(labels.contains("Example plugin"));
        QVERIFY(labels.contains("Version 1.2 by Someone"));
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(model.selected(), 0);
        QVERIFY(!list.item(1)->isSelected());
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
        QCOMPARE(model.selected(), 1);
    }
    // The page belongs to its component and outlives the window.
    QVERIFY(plugin_page);
    // Once the window is gone the page has no parent, so the window never owned it.
    QCOMPARE(plugin_page->parent(), nullptr);

    // Reopened, the window shows the component shown last; closing confirms every
    // component, writing what changed.
    QTemporaryDir data;
    QSettings settings(data.filePath("settings.ini"), QSettings::IniFormat);
    auto& plugin_preferences = *components.list.plugins()[1]->preferences;
    auto& commands = plugin_preferences.commands();
    // Changes the plugin's preference and deletes its file, so that the write when the window
    // closes can be seen.
    commands.execute(commands.property_command("plugin", model::PropertyValue::boolean(true)));
    QFile::remove(plugin_preferences.path());
    DialogAnswers answers;
    // First run: picks the plugin row and accepts, which writes both the open panel and the
    // changed preferences.
    answers.then([](QWidget* dialog) {
        auto& window = *qobject_cast<widgets::PreferencesWindow*>(dialog);
        QTest::mouseClick(window.list().viewport(), Qt::LeftButton, {},
                          window.list().visualItemRect(window.list().item(2)).center());
        window.accept();
    });
    // Second run: the window reopens on the plugin row and is rejected.
    answers.then([](QWidget* dialog) {
        auto& window = *qobject_cast<widgets::PreferencesWindow*>(dialog);
        QCOMPARE(window.list().currentRow(), 2);
        window.reject();
    });
    widgets::run_preferences_window(components.list, settings, nullptr);
    QCOMPARE(settings.value("PreferencesWindow/OpenPanel").toString(), "io.example.plugin");
    QVERIFY(QFileInfo::exists(plugin_preferences.path()));
    widgets::run_preferences_window(components.list, settings, nullptr);
    QCOMPARE(answers.unused(), size_t(0));
    QCOMPARE(answers.seen.size(), 2);
}

namespace {

// Kinds in three categories, two of them spelled differently by their plugins.
struct Kinds {
    Kinds()
    {
        // The first plugin registers three kinds in two categories, and its load is committed
        // before the second plugin's load starts.
        luma_load first = registry.start_load(test_plugin("io.first"));
        add(first, "io.first.delay", "Delay", "Timing");
        add(first, "io.first.fork", "Fork", "Flow");
        add(first, "io.first.alpha", "alpha sort", "Flow");
        registry.commit(first);
        luma_load second = registry.start_load(test_plugin("io.second"));
        // The plugin's texts: a description only under the ".Description" twin of a ".Name"
        // key.
        second.find_text = [](const QByteArray& key) -> const char* {
            if (key == "WaitNode.Description")
                return "Waits until a key is pressed.";
            return key == "Scene.Title.Description" ? "never asked for" : nullptr;
        };
        // "TIMING" differs from the first plugin's "Timing" only in case, and the two meet in one
        // category.
        add(second, "io.second.wait", "Wait for key", "TIMING");
        luma_register_node_name_key(&second, "io.second.wait", "WaitNode.Name");
        add(second, "io.second.scene", "Go to scene", "Actions");
        luma_register_node_name_key(&second, "io.second.scene", "Scene.Title");
        registry.commit(second);
    }
    static engine::PluginInfo test_plugin(const char* id)
    {
        engine::PluginInfo info;
        info.id = id;
        info.name = id;
        return info;
    }
    void add(luma_load& load, const char* id, const char* name, const char* category)
    {
        // Zero-initialised, so every field not set here is null.
        luma_node_def def{};
        def.id = id;
        def.name = name;
        def.category = category;
        registry.register_node(load, def);
    }
    engine::NodeRegistry registry;
};

// Headers get a "# " prefix, so one list shows both the categories and their kinds.
QStringList entry_texts(const widgets::AddNodeWidgetViewModel& model)
{
    QStringList texts;
    for (const auto& entry : model.entries())
        texts << (entry.is_header ? "# " + entry.text : entry.text);
    return texts;
}

} // namespace

void TestWidgets::add_node_filter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    // Categories sort alphabetically. Within a category, kinds sort by name ignoring case, which
    // is why "alpha sort" comes before "Fork".
    QTest::newRow("everything, categories met lower-cased, kinds sorted")
        << "" << QStringList{"# Actions", "Go to scene", "# Flow", "alpha sort", "Fork",
                             "# Timing", "Delay", "Wait for key"};
    // "FOR" matches "Fork" and "Wait for key" in any case. Each match brings its category's
    // header.
    QTest::newRow("name, any case") << "FOR" << QStringList{"# Flow", "Fork", "# Timing", "Wait for key"};
    // Ids are searched too, and "second.sc" matches only io.second.scene.
    QTest::newRow("only one kind's id") << "second.sc" << QStringList{"# Actions", "Go to scene"};
    // With no match there are no headers either.
    QTest::newRow("nothing matches") << "zzz" << QStringList{};
}

void TestWidgets::add_node_filter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    Kinds kinds;
    widgets::AddNodeWidgetViewModel model(kinds.registry);
    // Logs both signals, and after each change the number of entries.
    test::SignalLog log;
    log.watch(&model, &widgets::AddNodeWidgetViewModel::before_entries_changed, "before");
    log.watch(&model, &widgets::AddNodeWidgetViewModel::entries_changed, "after",
              [&model] { return QString::number(model.entries().size()); });
    model.set_filter_text(filter);
    QCOMPARE(entry_texts(model), shown);
    // The filter starts empty, so setting it to empty changes nothing and emits nothing.
    if (!filter.isEmpty())
        QCOMPARE(log.take(), QStringList({"before()", "after() " + QString::number(shown.size())}));
    // Setting the same filter again must emit no signal.
    model.set_filter_text(filter);
    QVERIFY(log.lines.isEmpty());
}

void TestWidgets::add_node_widget_by_keys_and_mouse()
{
    // Kept alive for the whole test, as Shell keeps its own.
    const auto texts = pluginhost::make_host_plugin({}, {});
    Kinds kinds;
    widgets::AddNodeWidget widget(kinds.registry);
    // QAbstractItemModelTester checks that the list model's indexes and signals stay consistent
    // through every change below.
    QAbstractItemModelTester tester(widget.list().model());
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QSignalSpy chosen(&widget, &widgets::AddNodeWidget::selected);
    QSignalSpy highlighted(&widget.model(), &widgets::AddNodeWidgetViewModel::node_highlighted);
    // Typing narrows the list and makes its first kind current: Enter takes it.
    QTest::keyClicks(&widget.search(), "wait");
    QTest::keyClick(&widget.search(), Qt::Key_Return);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.last().first().toString(), "io.second.wait");
    QCOMPARE(highlighted.last().first().toString(), "io.second.wait");
    // The highlighted kind says what it does, below the list and as its row's tooltip.
    auto* description = widget.findChild<QLabel*>("KindDescription");
    QCOMPARE(description->text(), "Waits until a key is pressed.");
    QCOMPARE(widget.list().currentIndex().data(Qt::ToolTipRole).toString(), "Waits until a key is pressed.");
    // An empty result says so; the search line tells what it is for.
    QCOMPARE(widget.search().placeholderText(), "Search node kinds");
    auto* no_matches = widget.findChild<QLabel*>("NoMatches");
    QVERIFY(no_matches->isHidden());
    QTest::keyClicks(&widget.search(), "zzz");
    QVERIFY(!no_matches->isHidden());
    QCOMPARE(no_matches->text(), "No matches");
    // Down from the search line moves through the kinds, over the headers.
    widget.search().clear();
    QVERIFY(no_matches->isHidden());
    QTest::keyClick(&widget.search(), Qt::Key_Down);
    QCOMPARE(highlighted.last().first().toString(), "io.first.alpha");
    QCOMPARE(description->text(), ""); // a kind without a description
    QTest::keyClick(&widget.search(), Qt::Key_Enter);
    QCOMPARE(chosen.last().first().toString(), "io.first.alpha");
    // A header row cannot be chosen; a kind row is chosen by a click.
    const QModelIndex header = widget.list().model()->index(0, 0);
    // Header rows carry no flags, so they can be neither selected nor chosen. The click on one
    // leaves chosen at two.
    QCOMPARE(widget.list().model()->flags(header), Qt::NoItemFlags);
    QTest::mouseClick(widget.list().viewport(), Qt::LeftButton, {}, widget.list().visualRect(header).center());
    QCOMPARE(chosen.count(), 2);
    const QModelIndex kind = widget.list().model()->index(1, 0);
    QTest::mouseClick(widget.list().viewport(), Qt::LeftButton, {}, widget.list().visualRect(kind).center());
    QCOMPARE(chosen.count(), 3);
    // A kind row keeps its id under Qt::UserRole, and that id is what selected carries.
    QCOMPARE(chosen.last().first().toString(), kind.data(Qt::UserRole).toString());
}

void TestWidgets::searchable_combo_box_filters_and_chooses()
{
    const auto texts = pluginhost::make_host_plugin({}, {});
    widgets::SearchableComboBox box;
    box.set_items({"Apple", "Banana", "Cherry", "Blueberry"});
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &widgets::SearchableComboBox::current_index_changed);
    QTest::mouseClick(box.findChild<QPushButton*>(), Qt::LeftButton);
    QDialog* popup = box.popup();
    QVERIFY(popup && popup->isVisible());
    auto* search = popup->findChild<QLineEdit*>();
    auto* list = popup->findChild<QListView*>();
    QTest::keyClicks(search, "b");
    QCOMPARE(list->model()->rowCount(), 2); // Banana, Blueberry
    // Matching ignores case, and "bLU" leaves only Blueberry.
    QTest::keyClicks(search, "LU");
    QCOMPARE(list->model()->rowCount(), 1);
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    // Return picks the single remaining row. The index is its place in the full list, 3, not in
    // the filtered one, 0.
    QCOMPARE(box.current_index(), 3);
    QTRY_VERIFY(!box.popup());
    QCOMPARE(box.findChild<QPushButton*>()->text(), "Blueberry");
    // The popup fades in.
    popup = box.open_popup();
    // QTRY_COMPARE polls until the fade-in reaches full opacity.
    QTRY_COMPARE(popup->windowOpacity(), 1.0);
    popup->close();
}

void TestWidgets::about_window_and_licences()
{
    Shell shell;
    widgets::AboutWindow about(&shell.window);
    QVERIFY(!QPixmap(":/luma/about.png").isNull());
    // The licences link is an internal href that follow_link handles, not an outside address.
    QVERIFY(about.links().text().contains("href=\"thirdparty\""));
    DialogAnswers answers;
    answers.then([](QWidget* dialog) {
        auto* text = dialog->findChild<QTextBrowser*>();
        QVERIFY(text->toPlainText().contains("Qt 6"));
        QVERIFY(text->toPlainText().contains("LGPL-3.0"));
        qobject_cast<QDialog*>(dialog)->accept();
    });
    // Following it opens a dialog listing the licences. The queued answer checks the text and
    // accepts.
    about.follow_link("thirdparty");
    QCOMPARE(answers.seen, QStringList({"Lumawell - Third-party licences"}));
}

void TestWidgets::saving_survives_being_killed()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("show.luma");
    {
        // The file exists before the first kill: from then on it must never go missing.
        model::Project first;
        auto rack = std::make_unique<model::Rack>();
        rack->set_name("0");
        const QUuid id = QUuid::createUuid();
        first.add_rack(id, std::move(rack));
        first.profile().insert(0, id);
        QVERIFY(base::save_project_file(path, project::project_document(first), 3, true).isNull());
    }
    int last_size = 0;
    // Each of 300 rounds starts the save loop on this file, kills it at a random moment, and reads
    // what is left.
    for (int round = 0; round < 300; ++round) {
        QProcess saver;
        // The helper prints "saving" after reading the file, so the wait ends just before its save
        // loop begins.
        saver.start(SAVE_LOOP_PATH, {path});
        QVERIFY(saver.waitForReadyRead(30000));
        // Somewhere inside a save: they take well under a millisecond to a few.
        QThread::usleep(QRandomGenerator::global()->bounded(20000));
        ::kill(pid_t(saver.processId()), SIGKILL);
        QVERIFY(saver.waitForFinished(30000));
        // Whenever the kill landed, the file must read as a project whose racks are "0", "1", … in
        // order. The helper only ever appends the next number or starts over with one rack.
        const QStringList names = rack_names(read_all(path));
        QVERIFY2(!names.isEmpty(), qPrintable(QStringLiteral("round %1: the file does not read as a project").arg(round)));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(names[i], QString::number(i));
        last_size = int(names.size());
    }
    QVERIFY(last_size > 0);
}

void TestWidgets::hotkey_field_takes_the_window_shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("text");
    // text is the string the hotkey field must store for that key.
    QTest::newRow("help opens no about window") << int(Qt::Key_F1) << Qt::KeyboardModifiers() << "F1";
    QTest::newRow("save saves nothing") << int(Qt::Key_S) << Qt::KeyboardModifiers(Qt::ControlModifier) << "Ctrl+S";
    QTest::newRow("undo undoes nothing") << int(Qt::Key_Z) << Qt::KeyboardModifiers(Qt::ControlModifier) << "Ctrl+Z";
    QTest::newRow("save as asks for no file") << int(Qt::Key_S)
                                              << (Qt::ControlModifier | Qt::ShiftModifier) << "Ctrl+Shift+S";
}

void TestWidgets::hotkey_field_takes_the_window_shortcuts()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, text);
    Shell shell;
    // The rack makes Undo possible, so a Ctrl+Z that ran could be told from one the field kept.
    shell.add_rack();
    // A hotkey field on a page inside the real window, with its menus and their shortcuts.
    model::PropertyCollection collection;
    engine::PropertyCollectionCommandManager field_commands{collection};
    engine::PropertySurface surface(collection, QStringLiteral("io.test."));
    lui::attach_collection_page(surface, field_commands);
    // The page's build adds a single hotkey control. Under the surface's "io.test." prefix its key
    // becomes io.test.hotkey.
    QObject::connect(&surface, &engine::PropertySurface::build, [](lui::GenerateContext& context) {
        lui_hotkey(reinterpret_cast<luma_ui*>(&context), "hotkey", "Hotkey", "");
    });
    lui::PageView view = lui::show_page(surface);
    surface.rebuild();
    // Putting the page in the window's splitter places the field within reach of the window's menu
    // shortcuts.
    shell.window.splitter().addWidget(view.widget());
    shell.window.show();
    QApplication::setActiveWindow(&shell.window);
    QVERIFY(QTest::qWaitForWindowActive(&shell.window));
    int ran = 0;
    // Counts any menu entry that fires; none may fire while the field has focus.
    for (QAction* menu : shell.window.menuBar()->actions()) {
        for (QAction* entry : menu->menu()->actions())
            QObject::connect(entry, &QAction::triggered, [&ran] { ++ran; });
    }
    auto* edit = view.widget()->findChild<QLineEdit*>();
    QVERIFY(edit);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QVERIFY(shell.commands.can_undo());
    // Any dialog the key opened would be refused and recorded.
    test::DialogAnswers answers;
    QTest::keyClick(edit, Qt::Key(key), modifiers);
    // Lets any queued shortcut or dialog run before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(collection.find("io.test.hotkey")->value(), model::PropertyValue::string(text.toUtf8()));
    QCOMPARE(ran, 0);
    QCOMPARE(answers.seen, QStringList());
    // Undo is still possible, so Ctrl+Z did not undo.
    QVERIFY(shell.commands.can_undo());
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestWidgets widgets;
    TestPanels panels;
    // Both suites run in one QApplication. The exit code is the sum of their failures, so it is
    // nonzero if either failed.
    const int failed = QTest::qExec(&widgets, argc, argv);
    return failed + QTest::qExec(&panels, argc, argv);
}
#include "tst_widgets.moc"
