// The application shell: its own plugin record, its language files and texts, its node
// icons and its log.
#include "app/app.h"
#include "base/app_preferences.h"
#include "base/config_manager.h"
#include "base/logging.h"
#include "widgets/main_window.h"
#include "pluginhost/plugin_list.h"
#include "engine/node_registry.h"
#include "lui/page_view.h"
#include "lui/hotkey_field.h"
#include "base/rack_names.h"
#include "locale/locale_list.h"
#include "model/new_rack_name.h"
#include "model/project.h"
#include "nodes/keyboard_service.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin.h"
#include "pluginhost/plugin_preferences.h"
#include "engine/property_commands.h"
#include "support/dialog_answers.h"
#include "support/log_capture.h"
#include "app/session_end.h"
#include "app/single_instance.h"
#include "engine/command_manager.h"
#include "engine/model_commands.h"
#include "widgets/main_window_view_model.h"
#include "base/project_save.h"
#include "model/id_mapper.h"
#include "project/project_file.h"

#include <QLabel>
#include <QMainWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QStatusBar>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace luma;

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void new_racks_are_named_in_the_application_language();
    void log_keeps_25_older_files();
    void log_file_gets_every_level_but_debug();
    void two_starts_in_one_second_share_a_file();
    void log_lines_stay_whole_across_threads();
    void node_icons_come_in_both_sizes();
    void first_start_applies_the_defaults();
    void only_changed_autosave_values_are_announced();
    void keyboard_timing_follows_the_preferences();
    void language_is_stored_as_its_code();
    void first_start_follows_the_desktop_language_in_every_component();
    void closest_offered_language_data();
    void closest_offered_language();
    void a_deleted_last_project_starts_empty();
    void open_errors_data();
    void open_errors();
    void an_invalid_file_offers_its_newest_backup();
    void a_reopen_that_ended_the_last_start_is_skipped_data();
    void a_reopen_that_ended_the_last_start_is_skipped();
    void selection_is_restored_and_remembered();
    void log_off_asks_about_unsaved_changes_data();
    void log_off_asks_about_unsaved_changes();
    void one_instance_per_data_folder_data();
    void one_instance_per_data_folder();
    void ending_from_outside_keeps_unsaved_changes_data();
    void ending_from_outside_keeps_unsaved_changes();
    void closing_the_last_box_ends_nothing();
    void plugin_messages_show_over_the_main_window_data();
    void plugin_messages_show_over_the_main_window();
    void kept_changes_are_offered_at_the_next_start_data();
    void kept_changes_are_offered_at_the_next_start();
};

// Each test is a start of its own. Remote control stays off unless a test confirms the
// preferences itself: left on by an earlier test, an App would listen on the default port,
// which a Lumawell running on this machine holds (a warning that tests of the App catch).
void TestApp::init()
{
    base::ConfigManager::instance().set_remote({});
}

void TestApp::new_racks_are_named_in_the_application_language()
{
    // Shipped texts and a temporary data folder; the record built next supplies the application's
    // own texts.
    pluginhost::set_app_paths_for_testing(SHIPPED_DIR, QDir::tempPath());
    const auto record = pluginhost::make_host_plugin({}, {});
    // Collects warnings for the whole test; the last check requires none, so a missing language
    // file would fail it.
    test::LogCapture warnings;

    model::Project project;
    for (const char* name : {"Rack 1", "Rack 3"}) {
        const QUuid id = QUuid::createUuid();
        auto rack = std::make_unique<model::Rack>();
        rack->set_name(name);
        project.add_rack(id, std::move(rack));
        project.profile().insert(project.profile().size(), id);
    }
    // Racks 1 and 3 exist and there are two racks, so neither the count plus one nor the highest
    // plus one gives the answer; the first unused number, 2, does.
    QCOMPARE(model::new_rack_name(project, base::numbered_rack_name), "Rack 2");

    // Every language the list offers has its file, and German falls back to English.
    const auto list = locale::LocaleList::read(SHIPPED_DIR "/locale.ini");
    QCOMPARE(list.codes(), QByteArrayList({"de-DE", "en-US"}));
    record->texts().apply_language("de-DE", list);
    QCOMPARE(base::numbered_rack_name(4), "Rack 4");
    QVERIFY2(warnings.lines.isEmpty(), qPrintable(warnings.lines.join('\n')));
}

namespace {

// An empty array stands for a file that cannot be opened, so a missing file and an empty one read
// alike.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList log_lines()
{
    // Reads the file the running log writes into; callers read before stop_logging, since after it
    // the current path has no file name.
    QFile file(base::current_log_path());
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

void TestApp::log_keeps_25_older_files()
{
    QTemporaryDir data;
    QDir logs(data.filePath("logs"));
    QVERIFY(logs.mkpath("."));
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    // Thirty files, each i minutes older than a day ago: old 29.txt is the oldest, old 00.txt the
    // newest.
    for (int i = 0; i < 30; ++i) {
        QFile file(logs.filePath(QStringLiteral("old %1.txt").arg(i, 2, 10, QChar('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Older by number, but named so that name order and age order disagree.
        QVERIFY(file.setFileTime(start.addSecs(-i * 60), QFileDevice::FileModificationTime));
    }
    base::setup_logging(logs.path());
    base::stop_logging();
    const QStringList left = logs.entryList(QDir::Files);
    // 25 kept old files plus the file this start opened; the five dropped must be the oldest by
    // time, 25 to 29, not the first five by name, 00 to 04.
    QCOMPARE(left.size(), 26);
    for (int i = 25; i < 30; ++i)
        QVERIFY(!left.contains(QStringLiteral("old %1.txt").arg(i)));
}

void TestApp::log_file_gets_every_level_but_debug()
{
    QTemporaryDir data;
    // Lines are read while logging still runs; the last check shows the current path is cleared
    // once it stops.
    base::setup_logging(data.filePath("logs"));
    qDebug("a debug line");
    qInfo("an info line");
    qWarning("a warning line");
    qCritical("a critical line");
    const QStringList lines = log_lines();
    base::stop_logging();
    QCOMPARE(lines.size(), 3);
    // A line starts with a bracketed number with a decimal point, padded on the left with spaces,
    // such as "[  12.345] ".
    const QRegularExpression prefix("^\\[ *\\d+\\.\\d+\\] ");
    // Info lines carry no level word after the bracket, warnings and criticals carry WARNING and
    // CRITICAL, and the debug line is absent, hence three lines.
    QVERIFY2(lines[0].contains(prefix) && lines[0].endsWith("] an info line"), qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith("] WARNING a warning line"));
    QVERIFY(lines[2].endsWith("] CRITICAL a critical line"));
    QVERIFY(QFileInfo(base::current_log_path()).fileName().isEmpty());
}

void TestApp::two_starts_in_one_second_share_a_file()
{
    QTemporaryDir data;
    // Both starts must fall in one second: wait for a fresh second first.
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QThread::msleep(5);
    base::setup_logging(data.filePath("logs"));
    qInfo("first run");
    const QString first = base::current_log_path();
    base::stop_logging();
    base::setup_logging(data.filePath("logs"));
    qInfo("second run");
    // The second start reuses the first start's path and appends to it rather than making a second
    // file, so both lines end up in one file.
    QCOMPARE(base::current_log_path(), first);
    const QStringList lines = log_lines();
    base::stop_logging();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith("first run") && lines[1].endsWith("second run"));
    // The name is the date and the time to the second, with dashes between the time's parts, which
    // is why two starts within one second meet in one file.
    QVERIFY(QFileInfo(first).fileName().contains(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.txt$")));
}

void TestApp::log_lines_stay_whole_across_threads()
{
    QTemporaryDir data;
    base::setup_logging(data.filePath("logs"));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads, each writing 200 lines of over 100 bytes, so writes from different threads
        // overlap in time.
        threads.emplace_back(QThread::create([t] {
            for (int i = 0; i < 200; ++i)
                qInfo("thread %d line %d %s", t, i, QByteArray(100, 'x').constData());
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        QVERIFY(thread->wait(20000));
    const QStringList lines = log_lines();
    base::stop_logging();
    // 4 × 200 = 800: a line split or merged by another thread would change the count or fail the
    // pattern below.
    QCOMPARE(lines.size(), 800);
    for (const QString& line : lines)
        QVERIFY2(line.contains(QRegularExpression("\\] thread \\d line \\d+ x{100}$")), qPrintable(line));
}

// The icons reach every executable linking the node kinds, without initialising the resource.
void TestApp::node_icons_come_in_both_sizes()
{
    const QDir icons(":/luma/icons/nodes");
    const QStringList files = icons.entryList({"*.png"}, QDir::Files);
    QVERIFY(files.contains("fork.png"));
    QVERIFY(files.contains("generic.png"));
    for (const QString& file : files) {
        // Plain icons are 32 pixels square, @2x icons 64.
        const int side = file.endsWith("@2x.png") ? 64 : 32;
        QCOMPARE(QImage(icons.filePath(file)).size(), QSize(side, side));
        const QString partner = side == 32 ? file.chopped(4) + "@2x.png" : file.chopped(7) + ".png";
        QVERIFY2(files.contains(partner), qPrintable(partner));
    }
}

namespace {

// The application's own record with its preferences page, over the shipped locale list, with
// preferences kept in data.
// Each record is a new start of the program on a desktop in the given language.
struct OwnRecord {
    explicit OwnRecord(const QString& data, const QLocale& desktop = QLocale(QLocale::English, QLocale::UnitedStates),
                       const pluginhost::PluginList* plugins = nullptr)
    {
        // Points the host at the shipped files and this data folder before the record is made, so
        // the preferences read and write there.
        pluginhost::set_app_paths_for_testing(SHIPPED_DIR, data);
        pluginhost::EntryPoints own;
        // desktop is the locale the preferences treat as the desktop's on a first start; plugins,
        // when given, lets the language choice reach the plugins' texts as well.
        own.preferences = base::app_preference_callbacks(locales, plugins, desktop);
        record = pluginhost::make_host_plugin(own, {});
        lui::attach_collection_page(record->preferences->surface(), record->preferences->commands());
    }

    engine::PluginPreferences& preferences() { return *record->preferences; }

    // A member initialiser, so the list is ready before the constructor body hands it to the
    // preference callbacks.
    locale::LocaleList locales = locale::LocaleList::read(SHIPPED_DIR "/locale.ini");
    std::unique_ptr<pluginhost::Plugin> record;
};

// The texts of the page's labels as the page shows them now.
QStringList page_labels(OwnRecord& own)
{
    QStringList texts;
    // The view lives only in this function; the label texts are copied out before it goes.
    const lui::PageView view = lui::show_page(own.preferences().surface());
    for (const QLabel* label : view.widget()->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

void set_preference(engine::PluginPreferences& preferences, const QString& key, model::PropertyValue value)
{
    auto& commands = preferences.commands();
    // Changes the value with a command from the preferences' own command manager rather than
    // setting it directly.
    commands.execute(commands.property_command(key, std::move(value)));
}

} // namespace

void TestApp::first_start_applies_the_defaults()
{
    QTemporaryDir data;
    OwnRecord own(data.path());
    // An empty data folder: load finds no stored preferences, so every value checked below is a
    // default.
    own.preferences().load();
    const base::ConfigManager& config = base::ConfigManager::instance();
    QVERIFY(config.check_for_updates);
    QVERIFY(config.minimize_to_tray);
    QCOMPARE(config.save_versions, 3);
    QVERIFY(config.is_autosave_enabled());
    QCOMPARE(config.autosave_minutes(), 5);
    QCOMPARE(config.input_poll_ms, 16);
    QCOMPARE(config.input_gap_ms, 50);
    // The page shows English, the position of "en-US" in the sorted list.
    QCOMPARE(own.preferences().values().find("language")->value(),
             model::PropertyValue::integer(int(own.locales.codes().indexOf("en-US"))));
}

void TestApp::only_changed_autosave_values_are_announced()
{
    QTemporaryDir data;
    OwnRecord own(data.path());
    own.preferences().load();
    base::ConfigManager& config = base::ConfigManager::instance();
    QSignalSpy enabled(&config, &base::ConfigManager::is_autosave_enabled_changed);
    QSignalSpy minutes(&config, &base::ConfigManager::autosave_minutes_changed);

    set_preference(own.preferences(), "autosaveminutes", model::PropertyValue::integer(7));
    own.preferences().save(); // confirms first
    QCOMPARE(minutes.count(), 1);
    // Only the minutes changed, so the enabled signal stays silent.
    QCOMPARE(enabled.count(), 0);
    own.preferences().invalidate();
    // A second save after invalidate, with the same 7, must announce nothing.
    own.preferences().save();
    QCOMPARE(minutes.count(), 1);
    QCOMPARE(config.autosave_minutes(), 7);
}

void TestApp::keyboard_timing_follows_the_preferences()
{
    QTemporaryDir data;
    OwnRecord own(data.path());
    own.preferences().load();
    // The defaults 16 and 50 reach the keyboard service once the preferences are loaded.
    QCOMPARE(nodes::poll_interval(), 16);
    QCOMPARE(nodes::send_gap(), 50);
    set_preference(own.preferences(), "inputpollms", model::PropertyValue::integer(100));
    set_preference(own.preferences(), "inputgapms", model::PropertyValue::integer(0));
    own.preferences().save();
    QCOMPARE(nodes::poll_interval(), 100);
    // 0 is accepted as a gap: after saving, the service reports exactly 0.
    QCOMPARE(nodes::send_gap(), 0);
    // A value of another type leaves the timing as it is.
    set_preference(own.preferences(), "inputpollms", model::PropertyValue::string("fast"));
    own.preferences().save();
    QCOMPARE(nodes::poll_interval(), 100);
    // The timing is process-wide, so it is put back to the defaults checked above for the tests
    // that follow.
    nodes::set_poll_interval(16);
    nodes::set_send_gap(50);
}

void TestApp::language_is_stored_as_its_code()
{
    QTemporaryDir data;
    {
        // The inner block is the first start; its record is gone before the file is read and a
        // second start begins.
        OwnRecord own(data.path());
        own.preferences().load();
        set_preference(own.preferences(), "language",
                       model::PropertyValue::integer(int(own.locales.codes().indexOf("de-DE"))));
        own.preferences().save();
        // The choice waits for the next start, and the page says so.
        QCOMPARE(QByteArray(luma_plugin_tr(pluginhost::host_plugin_handle(), "ForkNode.Name")),
                 QByteArray("Fork"));
        QVERIFY(page_labels(own).contains("The new language applies when Lumawell starts again."));
    }
    QFile file(data.filePath("plugins/io.ostrand.lumawell/prefs.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The file stores the code, here de-DE, not the list index; the saved versions stay an
    // integer.
    QVERIFY2(written.contains("<prop key=\"language\" type=\"string\">de-DE</prop>"), written.constData());
    QVERIFY(written.contains("<prop key=\"saveversions\" type=\"int\">3</prop>"));

    // Read back, the code becomes the position again, wherever the list puts it now.
    OwnRecord again(data.path());
    again.preferences().load();
    QCOMPARE(again.preferences().values().find("language")->value(),
             model::PropertyValue::integer(int(again.locales.codes().indexOf("de-DE"))));
    // This second start applies German at once, so the node name is translated.
    QCOMPARE(QByteArray(luma_plugin_tr(pluginhost::host_plugin_handle(), "ForkNode.Name")),
             QByteArray("Verzweigung"));
    // Its language is already in effect, so the restart notice is not shown.
    QVERIFY(!page_labels(again).contains("Die neue Sprache gilt, sobald Lumawell neu startet."));
    // The default locale is process-wide; it is reset so later tests read numbers in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    base::ConfigManager::instance().set_autosave_minutes(0);
}

void TestApp::first_start_follows_the_desktop_language_in_every_component()
{
    // A plugin with texts of its own in both languages.
    QTemporaryDir plugin_dir;
    QDir(plugin_dir.path()).mkpath("locale");
    for (const auto& [code, text] : {std::pair{"en-US", "Thing"}, std::pair{"de-DE", "Ding"}}) {
        QFile file(plugin_dir.filePath(QString("locale/%1.ini").arg(code)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Each file holds one line, Thing.Name = Thing or Thing.Name = Ding.
        file.write(QByteArray("Thing.Name = ") + text + "\n");
    }
    QTemporaryDir data;
    pluginhost::PluginList plugins;
    // German as used in Austria is not offered as such, so the closest offered code, de-DE,
    // applies.
    OwnRecord own(data.path(), QLocale(QLocale::German, QLocale::Austria), &plugins);
    auto plugin = std::make_unique<pluginhost::Plugin>("io.example.p", plugin_dir.path());
    locale::ComponentLocale& plugin_texts = plugin->texts();
    // plugin_texts is taken before the move; the Plugin object itself does not move, only its
    // owner changes, so the reference stays valid.
    plugins.add(std::move(plugin));
    // The first start's language choice has to reach every component: the host's texts and the
    // plugin's.
    own.preferences().load();
    QCOMPARE(own.preferences().values().find("language")->value(),
             model::PropertyValue::integer(int(own.locales.codes().indexOf("de-DE"))));
    QCOMPARE(QByteArray(luma_plugin_tr(pluginhost::host_plugin_handle(), "ForkNode.Name")),
             QByteArray("Verzweigung"));
    QCOMPARE(QByteArray(plugin_texts.lookup("Thing.Name")), QByteArray("Ding"));
    QVERIFY(!page_labels(own).contains("Die neue Sprache gilt, sobald Lumawell neu startet."));
    // Numbers and key names read as German, while what is stored keeps one form.
    luma_tr* seconds = luma_plugin_tr_arg(pluginhost::host_plugin_handle(), "DebounceNode.Name.%1");
    luma_tr_float(seconds, 1.5);
    char* text = luma_tr_end(seconds);
    // The argument 1.5 is written with the German decimal comma.
    QCOMPARE(QByteArray(text), QByteArray("1,5 s entprellen"));
    luma_string_destroy(text);
    QCOMPARE(QLocale().toString(2.5), "2,5");
    QCOMPARE(lui::shown_hotkey("Ctrl+Shift+A"), "Strg+Umschalt+A");
    // An incomplete hotkey comes back unchanged.
    QCOMPARE(lui::shown_hotkey("Ctrl+"), "Ctrl+");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestApp::closest_offered_language_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QByteArray>("code");
    // Matching goes by language first, country second; anything unmatched, including the C locale,
    // gets en-US.
    QTest::newRow("same language and country") << "de_DE" << QByteArray("de-DE");
    QTest::newRow("same language elsewhere") << "de_CH" << QByteArray("de-DE");
    QTest::newRow("English elsewhere") << "en_GB" << QByteArray("en-US");
    QTest::newRow("not offered") << "fr_FR" << QByteArray("en-US");
    QTest::newRow("no language (C)") << "C" << QByteArray("en-US");
}

void TestApp::closest_offered_language()
{
    QFETCH(QString, desktop);
    QFETCH(QByteArray, code);
    const auto list = locale::LocaleList::read(SHIPPED_DIR "/locale.ini");
    QCOMPARE(list.closest(QLocale(desktop)), code);
}

void TestApp::a_deleted_last_project_starts_empty()
{
    QTemporaryDir data;
    OwnRecord own(data.path());
    const QString settings_path = data.filePath("settings.ini");
    {
        // The settings point at a project file that was never written.
        QSettings settings(settings_path, QSettings::IniFormat);
        settings.setValue("LastOpenPath", data.filePath("gone.luma"));
    }
    engine::NodeRegistry registry;
    pluginhost::PluginList plugins;
    test::LogCapture warnings;
    // Constructed with settings that name the missing file, the App must start with an empty
    // project and log no warning.
    app::App app(registry, plugins, settings_path);
    QVERIFY(app.project().racks().isEmpty());
    // The title names an untitled project; [*] is the Qt placeholder for the window's modified
    // mark.
    QCOMPARE(app.main_window().windowTitle(), "Untitled project[*] - Lumawell 0.9.4");
    QVERIFY(warnings.lines.isEmpty());
    // The key stays until another project file is linked.
    QCOMPARE(app.settings().value("LastOpenPath").toString(), data.filePath("gone.luma"));
}

namespace {

// A project with one rack named Show; Show occurs only once, which project_with_rack relies on.
const QByteArray valid_project =
    "<project version=\"1\"><rack id=\"00000000-0000-0000-0000-0000000000f1\" name=\"Show\"/></project>";

QByteArray project_with_rack(const QString& name)
{
    // project_with_rack("Kept") gives the same document with the rack named Kept.
    return QByteArray(valid_project).replace("Show", name.toUtf8());
}

void write_file(const QString& path, const QByteArray& content, const QDateTime& modified = {})
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.flush();
    // A time is set only when given, so backups can be aged regardless of the order they are
    // written in.
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

QStringList rack_names(const app::App& app)
{
    // Names in the profile's rack order, read from the App's current project.
    QStringList names;
    for (const QUuid& id : app.project().profile().rack_ids())
        names << app.project().rack(id)->name();
    return names;
}

// An App over a data folder of its own, with the application's texts.
struct AppRig {
    explicit AppRig(const std::function<void(QSettings&)>& prepare = {})
    {
        // prepare writes into the settings file before the App exists, so the App finds the values
        // at its start; the QSettings is closed at the end of the block, which writes them out.
        if (prepare) {
            QSettings settings(settings_path(), QSettings::IniFormat);
            prepare(settings);
        }
        // Members are initialised before this body, so the data folder and the application's own
        // record exist when the App is made.
        app = std::make_unique<app::App>(registry, plugins, settings_path());
    }
    QString settings_path() const { return data.filePath("settings.ini"); }
    QString path(const QString& name) const { return data.filePath(name); }

    QTemporaryDir data;
    // Declared after data, so data.path() is ready when own is made.
    OwnRecord own{data.path()};
    engine::NodeRegistry registry;
    pluginhost::PluginList plugins;
    // Declared last and so destroyed first, before the data folder goes.
    std::unique_ptr<app::App> app;
};

// A played log-off request.
struct PlayedLogOff : app::SessionEndRequest {
    bool allows_interaction() override { return interaction; }
    void cancel() override { answer = "cancel"; }
    void release() override { answer = "release"; }
    bool interaction = true;
    // Stays none when the App neither cancels nor releases the request.
    QString answer = "none";
};

} // namespace

void TestApp::open_errors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // The unreadable row writes no file at all; its message ends with the system's reason, hence
    // the prefix check below.
    QTest::newRow("unreadable") << QByteArray() << "Cannot open the project: The file cannot be read: ";
    QTest::newRow("invalid") << QByteArray("<project version=\"1\"><oops/></project>")
                             << "Cannot open the project: The file is not a valid Lumawell project, or it is damaged.";
    QTest::newRow("too old") << QByteArray("<project version=\"0\"/>")
                             << "Cannot open the project: The project was saved by a version of Lumawell that is too old to be opened.";
    QTest::newRow("too new") << QByteArray("<project version=\"2\"/>")
                             << "Cannot open the project: The project was saved by a newer version of Lumawell. Update Lumawell to open it.";
}

void TestApp::open_errors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    AppRig rig;
    const QString shown = rig.path("shown.luma");
    // A project that opens without trouble first, to show that a failed open leaves it as it was.
    write_file(shown, valid_project);
    QVERIFY(rig.app->open_project(shown));
    const QString path = rig.path("bad.luma");
    if (!content.isEmpty())
        write_file(path, content);
    // Through the file dialog, as the user opens it (which offers only files that exist).
    test::DialogAnswers answers;
    if (!content.isEmpty())
        answers.then(test::DialogAnswers::choose_file(path));
    answers.then(test::DialogAnswers::press(QMessageBox::Ok));
    if (content.isEmpty())
        emit rig.app->view_model().request_load_project(path);
    else
        rig.app->view_model().open_project();
    // Every prepared answer was used: the chosen file, if any, and the OK of the error box.
    QCOMPARE(answers.unused(), size_t(0));
    QVERIFY2(answers.seen.last().startsWith(message), qPrintable(answers.seen.last()));
    // The project and its linked file are still those of shown.luma.
    QCOMPARE(rack_names(*rig.app), QStringList({"Show"}));
    QCOMPARE(rig.app->view_model().linked_project_file(), shown);
}

void TestApp::an_invalid_file_offers_its_newest_backup()
{
    AppRig rig;
    // Three numbered versions are kept; after the save below, the test expects the damaged file as
    // show.003.luma.
    base::ConfigManager::instance().save_versions = 3;
    const QString path = rig.path("show.luma");
    const QByteArray damaged = "<project version=\"1\"><rack";
    write_file(path, damaged);
    const QDateTime day = QDateTime::currentDateTime().addDays(-1);
    // The number does not tell which is newest; the time does.
    write_file(rig.path("show.002.luma"), project_with_rack("Older"), day);
    write_file(rig.path("show.001.luma"), project_with_rack("Newest"), day.addSecs(60));
    test::DialogAnswers answers;
    answers.then(test::DialogAnswers::press_text("Open the newest backup"));
    // Opening succeeds because the answer picks the newest backup; the error box is the only
    // question asked.
    QVERIFY(rig.app->open_project(path));
    QCOMPARE(answers.seen, QStringList({"Cannot open the project: The file is not a valid Lumawell project, or it is damaged."}));
    QCOMPARE(rack_names(*rig.app), QStringList({"Newest"}));
    widgets::MainWindowViewModel& model = rig.app->view_model();
    QCOMPARE(model.linked_project_file(), path);
    // The backup's content is loaded under the damaged file's path and counts as unsaved.
    QVERIFY(model.is_project_modified());

    // Saving writes the backup's contents back and keeps the damaged file as a backup.
    model.save();
    QVERIFY(read_all(path).contains("name=\"Newest\""));
    // The damaged bytes are kept unchanged as a numbered backup.
    QCOMPARE(read_all(rig.path("show.003.luma")), damaged);
    QVERIFY(!model.is_project_modified());

    // Declining keeps the project; a file without backups offers none.
    write_file(path, damaged);
    answers.then(test::DialogAnswers::press(QMessageBox::Ok));
    // OK is not the backup button, so open_project returns false.
    QVERIFY(!rig.app->open_project(path));
    for (const QString& backup : QDir(rig.data.path()).entryList({"show.???.luma"}))
        QFile::remove(rig.path(backup));
    answers.then([](QWidget* box) {
        // OK alone: with no backup there is nothing else to offer.
        QCOMPARE(qobject_cast<QMessageBox*>(box)->buttons().size(), 1);
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    QVERIFY(!rig.app->open_project(path));
    QCOMPARE(answers.unused(), size_t(0));
}

void TestApp::a_reopen_that_ended_the_last_start_is_skipped_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("status");
    QTest::newRow("marker of an ended start") << "ended" << valid_project
        << "Lumawell ended unexpectedly while opening it at the last start.";
    // A marker of a process that still runs belongs to another start, and this start reopens the
    // project as usual.
    QTest::newRow("marker of a running start") << "running" << valid_project << "";
    QTest::newRow("no marker, invalid file") << "" << QByteArray("<project")
        << "The file is not a valid Lumawell project, or it is damaged.";
    // For the missing file the expected status ends with the system's reason, so it is compared by
    // prefix.
    QTest::newRow("no marker, missing file") << "" << QByteArray() << "The file cannot be read: ";
}

void TestApp::a_reopen_that_ended_the_last_start_is_skipped()
{
    QFETCH(QString, marker);
    QFETCH(QByteArray, content);
    QFETCH(QString, status);
    QTemporaryDir folder;
    const QString path = folder.filePath("show.luma");
    if (!content.isEmpty())
        write_file(path, content);
    // Declared before rig, so the helper process outlives the App and its pid can still be read in
    // the checks.
    QProcess other;
    AppRig rig([&](QSettings& settings) {
        settings.setValue("LastOpenPath", path);
        if (marker.isEmpty())
            return;
        // The process id of a process that has ended, or of one that still runs.
        other.start("sleep", {"30"});
        QVERIFY(other.waitForStarted());
        const qint64 pid = other.processId();
        if (marker == "ended") {
            other.kill();
            other.waitForFinished();
        }
        // The marker is an empty file named reopening- plus the pid, in the data folder the rig's
        // own record set.
        write_file(pluginhost::data_dir() + "/reopening-" + QString::number(pid), {});
    });
    // The status bar message is read right after the App is made; the reopen outcome is there.
    const QString shown = rig.app->main_window().statusBar()->currentMessage();
    if (status.isEmpty()) {
        QCOMPARE(shown, QString());
        QCOMPARE(rack_names(*rig.app), QStringList({"Show"}));
    } else {
        // The status names the path and a reason, for example the path followed by ": The file
        // cannot be read: " and the system's text.
        const QString expected = "The last project " + path + " was not reopened: " + status;
        QVERIFY2(shown.startsWith(expected), qPrintable(shown));
        QVERIFY(rig.app->project().racks().isEmpty());
        QCOMPARE(rig.app->view_model().linked_project_file(), QString());
    }
    // This start's marker is gone, and the one of an ended start with it.
    QStringList expected_markers;
    if (marker == "running")
        expected_markers << "reopening-" + QString::number(other.processId());
    // Only the running start's marker survives; this start removed its own and the ended one.
    QCOMPARE(QDir(pluginhost::data_dir()).entryList({"reopening-*"}), expected_markers);
    // Ends the helper in every row; for the ended row it has already finished.
    other.kill();
    other.waitForFinished();
}

void TestApp::selection_is_restored_and_remembered()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("show.luma");
    // Rack A holds node a, a fork; rack B is empty.
    write_file(path, "<project version=\"1\">"
                     "<rack id=\"00000000-0000-0000-0000-0000000000f1\" name=\"A\"><node>00000000-0000-0000-0000-00000000000a</node></rack>"
                     "<rack id=\"00000000-0000-0000-0000-0000000000f2\" name=\"B\"/>"
                     "<node id=\"00000000-0000-0000-0000-00000000000a\" component=\"io.ostrand.fork\"/></project>");
    const QUuid rack_a("00000000-0000-0000-0000-0000000000f1");
    const QUuid rack_b("00000000-0000-0000-0000-0000000000f2");
    const QUuid node("00000000-0000-0000-0000-00000000000a");
    // The last start had rack A and its node open.
    AppRig rig([&](QSettings& settings) {
        settings.setValue("LastOpenPath", path);
        settings.setValue("LastOpenRack", rack_a.toString(QUuid::WithoutBraces));
        settings.setValue("LastOpenNode", node.toString(QUuid::WithoutBraces));
    });
    widgets::MainWindowViewModel& model = rig.app->view_model();
    QCOMPARE(model.selected_rack(), rack_a);
    QCOMPARE(model.selected_node(), node);
    // Selecting a rack is stored at once and the stored node is cleared.
    model.select_rack(rack_b);
    QCOMPARE(rig.app->settings().value("LastOpenRack").toString(), rack_b.toString(QUuid::WithoutBraces));
    QVERIFY(!rig.app->settings().contains("LastOpenNode"));
    // An unsaved project remembers nothing.
    rig.app->new_project();
    QVERIFY(!rig.app->settings().contains("LastOpenRack"));
    QCOMPARE(rig.app->settings().value("LastOpenPath").toString(), QString());

    // Saved under a name, it keeps its open rack for the next start, as a saved one does.
    rig.app->commands().execute(engine::new_rack_command(rig.app->project(), base::numbered_rack_name));
    // The new rack is the only one, so it is first in the profile.
    const QUuid fresh = rig.app->project().profile().rack_ids().constFirst();
    model.select_rack(fresh);
    QVERIFY(!rig.app->settings().contains("LastOpenRack"));
    test::DialogAnswers answers;
    // The dialog's answer has no extension; save_as adds .luma, as the next check shows.
    answers.then(test::DialogAnswers::choose_file(folder.filePath("second")));
    QVERIFY(model.save_as());
    QCOMPARE(rig.app->settings().value("LastOpenPath").toString(), folder.filePath("second.luma"));
    // Destroying the App and making a new one over the same settings plays a restart.
    rig.app.reset();
    rig.app = std::make_unique<app::App>(rig.registry, rig.plugins, rig.settings_path());
    QCOMPARE(rig.app->view_model().linked_project_file(), folder.filePath("second.luma"));
    QCOMPARE(rig.app->view_model().selected_rack(), fresh);
}

void TestApp::log_off_asks_about_unsaved_changes_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("interaction");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("answer");
    // button 0 means no box is expected: with nothing to save, or with asking forbidden, the App
    // answers without a box.
    QTest::newRow("nothing to save") << false << true << 0 << "release";
    QTest::newRow("cancel stops the log-off") << true << true << int(QMessageBox::Cancel) << "cancel";
    QTest::newRow("discard lets it go on") << true << true << int(QMessageBox::Discard) << "release";
    // Not allowed to ask, the App with unsaved changes neither cancels nor releases.
    QTest::newRow("no interaction allowed") << true << false << 0 << "none";
}

void TestApp::log_off_asks_about_unsaved_changes()
{
    QFETCH(bool, modified);
    QFETCH(bool, interaction);
    QFETCH(int, button);
    QFETCH(QString, answer);
    AppRig rig;
    if (modified)
        rig.app->commands().execute(engine::new_rack_command(rig.app->project(), base::numbered_rack_name));
    test::DialogAnswers answers;
    if (button)
        answers.then(test::DialogAnswers::press(QMessageBox::StandardButton(button)));
    PlayedLogOff request;
    request.interaction = interaction;
    // commit_data is the App's handling of the log-off request, called here directly.
    rig.app->commit_data(request);
    QCOMPARE(request.answer, answer);
    // A box appears exactly when a button was prepared for it.
    QCOMPARE(answers.seen.size(), button ? 1 : 0);
}

namespace {

// What a start killed mid-run leaves behind: a socket file nobody listens on.
void leave_stale_socket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy cuts the path to fit sun_path and always ends it with a NUL.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    // bind creates the socket file; closing without unlink leaves the file with no listener behind
    // it.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

} // namespace

void TestApp::one_instance_per_data_folder_data()
{
    QTest::addColumn<QString>("running"); // the first start's data folder, "" for none
    QTest::addColumn<bool>("crashed");    // a start on "mine" was killed before
    QTest::addColumn<bool>("handed_over");
    QTest::newRow("same data folder") << "mine" << false << true;
    QTest::newRow("other data folder") << "theirs" << false << false;
    QTest::newRow("nobody runs") << "" << false << false;
    QTest::newRow("socket left by a crash") << "" << true << false;
}

void TestApp::one_instance_per_data_folder()
{
    QFETCH(QString, running);
    QFETCH(bool, crashed);
    QFETCH(bool, handed_over);
    QTemporaryDir runtime;
    QTemporaryDir data;
    // Socket files go into this temporary runtime folder, so the test meets no other running
    // start.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // With running empty, hand_over is never called on first, so the row has no earlier start.
    app::SingleInstance first(data.filePath(running));
    if (!running.isEmpty())
        QVERIFY(!first.hand_over());
    QSignalSpy shown(&first, &app::SingleInstance::show_requested);

    app::SingleInstance second(data.filePath("mine"));
    if (crashed) {
        leave_stale_socket(second.socket_path());
        // The stale socket file is really there before second tries it.
        QVERIFY(QFileInfo::exists(second.socket_path()));
    }
    // Same folder: second reaches first and hands over. Other folder, nobody, or a stale file:
    // second hands over to no one and becomes the listener.
    QCOMPARE(second.hand_over(), handed_over);
    if (handed_over)
        QTRY_COMPARE(shown.count(), 1);
    // Whoever did not hand over listens now: the next start finds it.
    app::SingleInstance third(data.filePath("mine"));
    QVERIFY(third.hand_over());
    // third reaches whoever listens for mine: first again when second handed over (2 shows),
    // second otherwise (first sees none).
    QTRY_COMPARE(shown.count(), handed_over ? 2 : 0);
    // Unset so later tests use the normal runtime folder.
    qunsetenv("XDG_RUNTIME_DIR");
}

namespace {

// The racks of the project document in path; empty when it does not read as one.
QStringList racks_in_file(const QString& path)
{
    model::Project project;
    model::IdMapper identity;
    if (project::read_project(read_all(path), project, identity) != project::read_ok)
        return {};
    QStringList names;
    for (const QUuid& id : project.profile().rack_ids())
        names << project.rack(id)->name();
    return names;
}

// Runs the application's event loop with first queued; returns its exit code, or -1 when it
// was still running after the guard's limit.
int run_event_loop(const std::function<void()>& first)
{
    QTimer guard;
    guard.setSingleShot(true);
    // Ends the loop with -1 after 20 seconds, so a hanging end fails the test instead of stopping
    // the run.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(20000);
    // Queued with guard as context, so first runs once the loop has started.
    QTimer::singleShot(0, &guard, first);
    // Returns the code given to exit: 0 or 7 from the tests, or the guard's -1.
    return QApplication::exec();
}

QMessageBox* shown_box(const QString& text)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only a visible box with exactly this text counts; hidden boxes and others are passed
        // over.
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

void TestApp::ending_from_outside_keeps_unsaved_changes_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("modified");
    // Columns: how the end is asked for, whether the window is on screen, whether the project has
    // a file, and whether it has unsaved changes.
    QTest::newRow("signal, window in the notification area") << "signal" << false << true << true;
    QTest::newRow("signal, window shown, never saved") << "signal" << true << false << true;
    QTest::newRow("signal, nothing to keep") << "signal" << true << true << false;
    QTest::newRow("quit request, window in the notification area") << "quit" << false << true << true;
    QTest::newRow("quit request, window shown, never saved") << "quit" << true << false << true;
}

void TestApp::ending_from_outside_keeps_unsaved_changes()
{
    QFETCH(QString, way);
    QFETCH(bool, shown);
    QFETCH(bool, linked);
    QFETCH(bool, modified);
    // Only the end may write anything.
    base::ConfigManager::instance().set_autosave_enabled(false);
    AppRig rig;
    const QString path = rig.path("show.luma");
    write_file(path, valid_project);
    if (linked)
        QVERIFY(rig.app->open_project(path));
    if (modified)
        rig.app->commands().execute(engine::new_rack_command(rig.app->project(), base::numbered_rack_name));
    widgets::MainWindowViewModel& model = rig.app->view_model();
    int quits = 0;
    // Replaces the App's quit so the test counts it and ends its own loop with 0.
    model.quit_application = [&quits] {
        ++quits;
        QCoreApplication::exit(0);
    };
    if (shown)
        rig.app->main_window().show();
    // Nobody is there to answer: any question fails the test.
    test::DialogAnswers answers;
    test::LogCapture log(QtInfoMsg);
    // A SIGTERM to this process, or QCoreApplication::quit; either must reach quit_application
    // exactly once and ask nothing.
    QCOMPARE(run_event_loop([way] {
                 if (way == "signal")
                     ::raise(SIGTERM);
                 else
                     QCoreApplication::quit();
             }),
             0);
    QCOMPARE(quits, 1);
    QCOMPARE(answers.seen, QStringList());
    // A linked project keeps its changes next to its file, as show.recovered.luma; a never-saved
    // one keeps them in the data folder as recovered.luma.
    const QString recovery = rig.path(linked ? "show.recovered.luma" : "recovered.luma");
    if (modified) {
        // Linked: Show plus the new rack, 2; never saved: only the new rack, 1.
        QCOMPARE(racks_in_file(recovery).size(), linked ? 2 : 1);
        // Exactly one info line mentions unsaved, naming the recovery file.
        QCOMPARE(log.lines.filter("unsaved"), QStringList({"Kept the unsaved changes in " + recovery}));
    } else {
        // Without unsaved changes nothing is kept.
        QVERIFY(!QFileInfo::exists(recovery));
    }
    // The project's own file is never touched, and the kept file is no numbered backup.
    QCOMPARE(read_all(path), valid_project);
    QCOMPARE(base::numbered_backups(path), QFileInfoList());
}

void TestApp::closing_the_last_box_ends_nothing()
{
    AppRig rig;
    rig.app->commands().execute(engine::new_rack_command(rig.app->project(), base::numbered_rack_name));
    widgets::MainWindowViewModel& model = rig.app->view_model();
    int quits = 0;
    // Counts quits without ending the loop, so only the timer below ends it.
    model.quit_application = [&quits] { ++quits; };
    // As minimising to the notification area leaves it.
    rig.app->main_window().show();
    rig.app->main_window().hide();
    // A plugin's own box, outside the host's message path, deleted when closed.
    auto* own = new QMessageBox(QMessageBox::Warning, "Plugin", "A box of a plugin's own", QMessageBox::Ok);
    own->setAttribute(Qt::WA_DeleteOnClose);
    const int code = run_event_loop([&] {
        own->show();
        // The error level gives the critical icon, and the box sits over the main window even
        // while the window is hidden.
        luma_plugin_show_message(nullptr, LUMA_MESSAGE_ERROR, "Host", "Shown through the host");
        QMessageBox* hosted = shown_box("Shown through the host");
        QVERIFY(hosted);
        QCOMPARE(hosted->parentWidget(), &rig.app->main_window());
        QCOMPARE(hosted->icon(), QMessageBox::Critical);
        QTest::mouseClick(hosted->button(QMessageBox::Ok), Qt::LeftButton);
        own->close();
        // Two passes later: whatever the closes posted has run.
        QTimer::singleShot(0, [] { QTimer::singleShot(0, [] { QCoreApplication::exit(7); }); });
    });
    // 7 shows the timer ended the loop: closing the last visible boxes did not quit, and
    // quit_application was never called.
    QCOMPARE(code, 7);
    QCOMPARE(quits, 0);
    QVERIFY(model.is_project_modified());
    // Nothing was written for the unsaved changes, which stay in the project.
    QVERIFY(!QFileInfo::exists(rig.path("recovered.luma")));
}

void TestApp::plugin_messages_show_over_the_main_window_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<uint>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<uint>("answer");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("shown");
    QTest::newRow("warning, OK or Cancel")
        << LUMA_MESSAGE_WARNING << uint(LUMA_BUTTON_OK | LUMA_BUTTON_CANCEL) << int(QMessageBox::Cancel)
        << uint(LUMA_BUTTON_CANCEL) << int(QMessageBox::Warning) << int(QMessageBox::Ok | QMessageBox::Cancel);
    QTest::newRow("information, yes or no")
        << LUMA_MESSAGE_INFO << uint(LUMA_BUTTON_YES | LUMA_BUTTON_NO) << int(QMessageBox::Yes)
        << uint(LUMA_BUTTON_YES) << int(QMessageBox::Information) << int(QMessageBox::Yes | QMessageBox::No);
    QTest::newRow("no buttons is OK alone")
        << LUMA_MESSAGE_ERROR << 0u << int(QMessageBox::Ok) << uint(LUMA_BUTTON_OK)
        << int(QMessageBox::Critical) << int(QMessageBox::Ok);
    // Level 77 and button bit 0x100 are unknown: the box falls back to the critical icon and OK
    // alone, as with no buttons.
    QTest::newRow("unknown level and buttons")
        << 77 << 0x100u << int(QMessageBox::Ok) << uint(LUMA_BUTTON_OK) << int(QMessageBox::Critical)
        << int(QMessageBox::Ok);
}

void TestApp::plugin_messages_show_over_the_main_window()
{
    QFETCH(int, level);
    QFETCH(uint, buttons);
    QFETCH(int, press);
    QFETCH(uint, answer);
    QFETCH(int, icon);
    QFETCH(int, shown);
    AppRig rig;
    test::DialogAnswers answers;
    QWidget* parent = nullptr;
    // Records the box's parent, checks its icon and buttons, and clicks the row's button.
    answers.then([&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        parent = box->parentWidget();
        QCOMPARE(int(box->icon()), icon);
        QCOMPARE(int(box->standardButtons()), shown);
        box->button(QMessageBox::StandardButton(press))->click();
    });
    // The returned value is the LUMA_BUTTON_* flag of the pressed button.
    QCOMPARE(luma_plugin_message(nullptr, level, "Twitch", "Link the account again?", buttons), answer);
    // Title and text are shown joined by ": ".
    QCOMPARE(answers.seen, QStringList({"Twitch: Link the account again?"}));
    QCOMPARE(parent, &rig.app->main_window());

    // Without the window, a message is a line in the log, answered at once.
    rig.app.reset();
    test::LogCapture log(QtInfoMsg);
    // Answered with 0 and logged, the null plugin handle named as unknown; no box is shown, so
    // answers.seen stays at one.
    QCOMPARE(luma_plugin_message(nullptr, level, "Twitch", "Link the account again?", buttons), 0u);
    // Null title and text are logged as empty strings, giving "Message from unknown: : ".
    luma_plugin_show_message(nullptr, level, nullptr, nullptr);
    QCOMPARE(log.lines, QStringList({"Message from unknown: Twitch: Link the account again?",
                                     "Message from unknown: : "}));
    QCOMPARE(answers.seen.size(), 1);
}

void TestApp::kept_changes_are_offered_at_the_next_start_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("answer");
    QTest::newRow("open, saved project") << true << "open";
    QTest::newRow("open, never-saved project") << false << "open";
    QTest::newRow("discard, saved project") << true << "discard";
    QTest::newRow("discard, never-saved project") << false << "discard";
    // close rejects the box, leaving the decision to a later start.
    QTest::newRow("closed without an answer") << true << "close";
}

void TestApp::kept_changes_are_offered_at_the_next_start()
{
    QFETCH(bool, linked);
    QFETCH(QString, answer);
    QTemporaryDir folder;
    const QString path = folder.filePath("show.luma");
    write_file(path, valid_project);
    std::unique_ptr<test::DialogAnswers> answers;
    QString recovery;
    AppRig rig([&](QSettings& settings) {
        if (linked)
            settings.setValue("LastOpenPath", path);
        // A linked project's kept changes lie next to its file; a never-saved project's in the
        // data folder.
        recovery = linked ? folder.filePath("show.recovered.luma") : pluginhost::data_dir() + "/recovered.luma";
        write_file(recovery, project_with_rack("Kept"));
        // Made inside prepare, before the App exists, because the App asks its question while it
        // is being constructed.
        answers = std::make_unique<test::DialogAnswers>();
        if (answer == "open")
            answers->then(test::DialogAnswers::press_text("Open the unsaved changes"));
        else if (answer == "discard")
            answers->then(test::DialogAnswers::press_text("Discard them"));
        else
            answers->then(test::DialogAnswers::reject());
    });
    // The question names the project's path, or Untitled project when it has none.
    const QString name = linked ? path : "Untitled project";
    QCOMPARE(answers->seen, QStringList({"Unsaved changes kept: Lumawell was ended while " + name
                                         + " had unsaved changes, and kept them. Open them now?"}));
    widgets::MainWindowViewModel& model = rig.app->view_model();
    QCOMPARE(model.linked_project_file(), linked ? path : QString());
    // Opening loads the kept racks as unsaved changes; otherwise the last project, if any, opens
    // unchanged.
    if (answer == "open") {
        QCOMPARE(rack_names(*rig.app), QStringList({"Kept"}));
        QVERIFY(model.is_project_modified());
    } else {
        QCOMPARE(rack_names(*rig.app), linked ? QStringList({"Show"}) : QStringList());
        QVERIFY(!model.is_project_modified());
    }
    // Gone once the user decided; kept while nobody did.
    QCOMPARE(QFileInfo::exists(recovery), answer == "close");
    // Whatever the answer, the project file itself still holds its original bytes.
    QCOMPARE(read_all(path), valid_project);
}

QTEST_MAIN(TestApp)
#include "tst_app.moc"
