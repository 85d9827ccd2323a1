// The plugin loader over real libraries laid out as an installation: discovery and its
// refusals, the plugin list, the three start-up passes, unloading, and plugin preferences.
#include "engine/handles.h"
#include "engine/node_registry.h"
#include "engine/property_surface.h"
#include "pluginhost/app_paths.h"
#include "pluginhost/discover.h"
#include "pluginhost/host_plugin.h"
#include "pluginhost/plugin_list.h"
#include "project/project_file.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace luma::pluginhost;
using luma::engine::PluginPreferences;
using luma::engine::PropertySurface;
using luma::model::PropertyCollection;
using luma::model::PropertyValue;
using luma::test::LogCapture;

namespace {

// Every entry point called, as "plugin entry", and the pointer it was given.
QStringList calls;
// Kept in step with calls: the pointer at each index was passed with the call at the same index of
// calls, which is how argument_of pairs a call with its argument.
QList<const void*> arguments;

// Clears both lists together so their indices stay aligned. Install's constructor calls it, so
// each test starts with nothing recorded, and tests call it again to compare only the calls made
// after a given point.
void forget_calls()
{
    calls.clear();
    arguments.clear();
}

} // namespace

// Exported with C linkage so code in the loaded libraries can resolve it by name; the host's own
// callbacks below record through it too, so every call lands in one shared sequence.
extern "C" LUMA_API void fixture_call(const char* plugin, const char* entry, const void* argument)
{
    // Plugin and entry are joined by one space, the separator that calls_to strips off again: a
    // call from io.example.good to get_info is stored as "io.example.good get_info".
    calls << QString::fromUtf8(plugin) + u' ' + QString::fromUtf8(entry);
    arguments << argument;
}

namespace {

// Maps each fixture name to the path of its built library, which place copies into the
// installation. An unknown name yields an empty path, so the copy fails and the test stops.
const QHash<QString, QString> built = {
    {"good", FIXTURE_good},         {"badversion", FIXTURE_badversion},
    {"nosdk", FIXTURE_nosdk},       {"nohandle", FIXTURE_nohandle},
    {"noinfo", FIXTURE_noinfo},     {"mismatch", FIXTURE_mismatch},
    {"impostor", FIXTURE_impostor}, {"noload", FIXTURE_noload},
    {"failing", FIXTURE_failing},
};

// The calls made to one plugin, without its name.
QStringList calls_to(const QString& plugin)
{
    // Matching on the name plus a space keeps one id that is a prefix of another from collecting
    // the other's calls.
    QStringList entries;
    for (const QString& call : calls) {
        // mid drops the name and the space, so "io.example.good get_info" becomes "get_info"; the
        // order of the calls is kept.
        if (call.startsWith(plugin + u' '))
            entries << call.mid(plugin.size() + 1);
    }
    return entries;
}

// Returns the pointer passed with the most recent call having exactly this text, or null if it was
// never made. A repeated entry point therefore reports its latest argument.
const void* argument_of(const QString& call)
{
    const qsizetype at = calls.lastIndexOf(call);
    return at < 0 ? nullptr : arguments[at];
}

// Whether the process has the file mapped, i.e. the library is still loaded.
bool mapped(const QString& file)
{
    // Reads the kernel's list of this process's mappings, so this check needs Linux; if the list
    // can't be opened, the file counts as not mapped.
    QFile maps("/proc/self/maps");
    // Searches the mappings as text for the canonical path, since the paths listed there are
    // resolved ones.
    return maps.open(QIODevice::ReadOnly)
           && maps.readAll().contains(QFileInfo(file).canonicalFilePath().toUtf8());
}

// An installation in a temporary folder that the application's folders point at.
struct Install {
    // Points the application's install and data folders into the temporary folder for this
    // object's lifetime, so discovery and preference paths in the test all land under root.
    Install()
    {
        forget_calls();
        // path() relies on root, which as a member is fully constructed before this body runs.
        set_app_paths_for_testing(path("install"), path("data"));
    }
    // Resets the folders to empty paths. This body runs before root is destroyed, so the folders
    // are unset before the temporary tree is deleted.
    ~Install() { set_app_paths_for_testing({}, {}); }

    QString path(const QString& relative) const { return root.filePath(relative); }
    // Plugins are found in folders named after their id: folder("io.example.good") gives
    // <root>/install/plugins/io.example.good.
    QString folder(const QString& id) const { return path("install/plugins/" + id); }
    // A plugin's preferences live in the data tree, apart from its library:
    // prefs("io.example.good") gives <root>/data/plugins/io.example.good/prefs.xml.
    QString prefs(const QString& id) const { return path("data/plugins/" + id + "/prefs.xml"); }

    // Copies a built fixture to <plugins>/<folder>/<file> ("lib<folder>.so" unless given),
    // the install tree's plugins unless plugins names the user's.
    QString place(const QString& fixture, const QString& folder_name, QString file = {},
                  const QString& plugins = "install/plugins") const
    {
        // The default matches the lib<folder>.so layout; tests pass a file name to try the form
        // without the prefix.
        if (file.isEmpty())
            file = "lib" + folder_name + ".so";
        const QString into = path(plugins + u'/' + folder_name);
        // mkpath creates any missing parents and succeeds when the folder already exists.
        QDir().mkpath(into);
        const QString target = into + u'/' + file;
        // QFile::copy refuses to overwrite an existing target, so placing into the same file twice
        // stops the test here, as does an unknown fixture name.
        if (!QFile::copy(built.value(fixture), target))
            qFatal("can't copy fixture %s", qPrintable(fixture));
        // Returns the full path of the copy, which tests hand to mapped to learn whether the
        // loader still has the library loaded.
        return target;
    }

    // Creates the parent folders first, then stops the whole test if the file can't be opened or
    // the write comes up short.
    static void write(const QString& file, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("can't write %s", qPrintable(file));
    }

    // Deleted together with its contents when the Install goes out of scope, after the destructor
    // body has reset the folders.
    QTemporaryDir root;
};

// Returns an empty array when the file can't be opened, so a missing file and an empty file
// compare alike.
QByteArray read_all(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Reads an integer the way a plugin would, through the C services: the plugin handle gives its
// preference store, and the key is read from that store.
int32_t stored_int(luma_plugin* plugin, const char* key)
{
    return luma_store_get_int(luma_plugin_preferences_store(plugin), key);
}

// The executable's own entry points, as the application will pass them.
void host_build(luma_ui* ui) { fixture_call("host", "build", ui); }
// The host's callbacks report under the name "host", which no fixture folder uses, so they never
// mix with a plugin's calls.
void host_confirm(luma_store* store) { fixture_call("host", "confirm", store); }
void host_postload() { fixture_call("host", "postload", nullptr); }

// Registers one node through the same C service a plugin uses, so the registry treats the
// executable like any plugin; the start-up test later finds this id. Returning 0 is the value the
// ABI test expects from a load that succeeds.
int32_t host_load(luma_load* load)
{
    fixture_call("host", "load", load);
    // Value-initialised so every field not set here is zero or null.
    luma_node_def def{};
    def.id = "io.ostrand.lumawell.kind";
    def.name = "kind";
    luma_register_node(load, &def);
    return 0;
}

// build and both migrate callbacks are left empty, so the host gets a preference store but no page
// and no read at start-up; this is why the start-up test expects only "host confirm" in the
// preference pass.
EntryPoints host_entry_points()
{
    EntryPoints entry;
    entry.preferences.confirm = host_confirm;
    entry.load = host_load;
    entry.postload = host_postload;
    return entry;
}

// A page that runs every pass with the same context, so the build callback's argument can
// be recognised.
class FixedContextPage : public luma::engine::SurfacePage {
public:
    // Passes the same reference on every pass, taken from the address of context, so the pointer a
    // build callback reports can be compared with &context.
    void run_pass(PropertySurface& surface) override
    {
        emit surface.build(*reinterpret_cast<luma::lui::GenerateContext*>(&context));
    }
    // Only its address matters; as a member it lives as long as the page.
    int context = 0;
};

// Preference callbacks of a component used without a library.
const char* const count_key = "count";
// Used as the save migration: it writes doubled from count, so count 21 gives doubled 42, and the
// written file lists doubled ahead of the live values.
void doubling_save(luma_store* store)
{
    luma_store_set_int(store, "doubled", 2 * luma_store_get_int(store, count_key));
}
// Records "component confirm" so a test can see the confirm step ran, including after a read
// failed.
void record_confirm(luma_store* store)
{
    fixture_call("component", "confirm", store);
}
// Holds no state of its own, so several PluginPreferences in one test can share it; its build is
// the host's, so a page built from it would report as "host build".
const luma::engine::PreferenceCallbacks component_callbacks{host_build, nullptr, doubling_save,
                                                            record_confirm};

} // namespace

// Tests that touch files create their own Install, so no test sees another's files, and
// constructing it clears the global call lists.
class TestPluginLoader : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot supplies the rows that QTest runs the slot of the same name with.
    void refusals_data();
    void refusals();
    void not_a_library_data();
    void not_a_library();
    void accepts_library_with_or_without_prefix_data();
    void accepts_library_with_or_without_prefix();
    void executable_record();
    void services_with_null_handle();

    void finding_skips_refused_and_duplicate_plugins();
    void folders_are_visited_in_name_order();
    void the_users_plugins_come_after_the_installed_ones();
    void initialize_all_in_three_passes_then_unload_in_order();
    void records_never_loaded_unload_quietly();

    void preferences_read_only_with_a_page_and_not_rewritten_unchanged();
    void unreadable_preferences_leave_the_store_empty_data();
    void unreadable_preferences_leave_the_store_empty();
    void edited_preferences_are_written_and_read_back();
    void invalidated_preferences_rebuild_the_page_and_are_saved();
    void failed_write_keeps_the_edits_for_the_next_save();
};

// Each row names a fixture, the folder it is placed in, the log lines expected with the library
// path put in for %1, and the entry points it reported before being refused, which shows how far
// discovery got.
void TestPluginLoader::refusals_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("lines"); // %1 is the library path
    QTest::addColumn<QStringList>("called");

    // The version line is logged before the version is checked, so a refused version still shows
    // it; only sdk_version ran.
    QTest::newRow("sdk version 2") << "badversion" << "io.example.badversion"
        << QStringList({"  Supports SDK version: 2", "Failed to load plugin at %1: required SDK "
                        "version is not supported (got 2, supports 1)"})
        << QStringList({"sdk_version"});
    // Without the version function, no version line is logged and no entry point runs.
    QTest::newRow("no sdk version") << "nosdk" << "io.example.nosdk"
        << QStringList({"Failed to load plugin at %1: missing required lplugin_sdk_version "
                        "function"})
        << QStringList();
    // The version line proves sdk_version ran; the missing set_handle stops discovery before
    // anything else is called.
    QTest::newRow("no set_handle") << "nohandle" << "io.example.nohandle"
        << QStringList({"  Supports SDK version: 1", "Failed to load plugin at %1: missing "
                        "required lplugin_set_handle function"})
        << QStringList({"sdk_version"});
    QTest::newRow("no get_info") << "noinfo" << "io.example.noinfo"
        << QStringList({"  Supports SDK version: 1", "Failed to load plugin at %1: missing "
                        "required lplugin_info function"})
        << QStringList({"sdk_version"});
    // Here all three entry points ran and the id was read before it was compared with the folder
    // name.
    QTest::newRow("id differs from folder") << "mismatch" << "io.example.elsewhere"
        << QStringList({"  Supports SDK version: 1", "Failed to load plugin at %1: the plugin "
                        "ID and directory do not match (ID is io.example.other, directory is "
                        "io.example.elsewhere)"})
        << QStringList({"sdk_version", "set_handle", "get_info"});
    // The id comparison is case-sensitive, so a folder differing only in case is refused.
    QTest::newRow("folder differs in case") << "good" << "io.example.Good"
        << QStringList({"  Supports SDK version: 1", "Failed to load plugin at %1: the plugin "
                        "ID and directory do not match (ID is io.example.good, directory is "
                        "io.example.Good)"})
        << QStringList(); // it reports its calls under its own id
}

void TestPluginLoader::refusals()
{
    QFETCH(QString, fixture);
    QFETCH(QString, folder);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, called);
    Install install;
    const QString file = install.place(fixture, folder);
    // discover gets the folder plus the id, without lib or .so, for example
    // <root>/install/plugins/io.example.nosdk/io.example.nosdk, which the expected lines quote.
    const QString library_path = install.folder(folder) + u'/' + folder;

    // Captures down to debug level so every line discovery writes is compared, not only warnings.
    LogCapture log(QtDebugMsg);
    Discovery found = discover(library_path);
    QCOMPARE(found.outcome, Discovery::refused);
    QVERIFY(!found.plugin);
    for (QString& line : lines)
        line.replace("%1", library_path);
    QCOMPARE(log.take(), lines);
    QCOMPARE(calls_to(folder), called);
    QVERIFY(!mapped(file)); // unloaded again
}

void TestPluginLoader::not_a_library_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::newRow("no library in the folder") << QByteArray();
    // A shell script under the library's file name exists but can't be loaded, so discovery gives
    // up before calling any entry point.
    QTest::newRow("not a library") << QByteArray("#!/bin/sh\n");
}

void TestPluginLoader::not_a_library()
{
    QFETCH(QByteArray, contents);
    Install install;
    const QString folder = install.folder("io.example.text");
    QDir().mkpath(folder);
    // The folder exists in both rows, so the empty row tests an empty plugin folder rather than a
    // missing one.
    if (!contents.isEmpty())
        Install::write(folder + "/libio.example.text.so", contents);
    const QString library_path = folder + "/io.example.text";

    LogCapture log;
    const Discovery found = discover(library_path);
    QCOMPARE(found.outcome, Discovery::not_a_library);
    QVERIFY(!found.plugin);
    const QStringList lines = log.take();
    QCOMPARE(lines.size(), 1);
    // The loader's own error text follows.
    QVERIFY2(lines[0].startsWith("Failed to load plugin at " + library_path + ": "),
             qPrintable(lines[0]));
}

void TestPluginLoader::accepts_library_with_or_without_prefix_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("lib prefix") << "libio.example.good.so";
    QTest::newRow("no prefix") << "io.example.good.so";
}

// discover is given the path without prefix or suffix in both rows, so the loader must find either
// file name.
void TestPluginLoader::accepts_library_with_or_without_prefix()
{
    QFETCH(QString, file);
    Install install;
    const QString placed = install.place("good", "io.example.good", file);

    // At info level the found message is the only line; the version line seen in other tests is
    // below this level.
    LogCapture log(QtInfoMsg);
    Discovery found = discover(install.folder("io.example.good") + "/io.example.good");
    QCOMPARE(found.outcome, Discovery::accepted);
    QCOMPARE(log.take(), QStringList(
        "Found plugin io.example.good: \"Good\" by Example (good@example.invalid)"));
    // Discovery calls exactly these three, in this order; load, postload and unload are not called
    // yet.
    QCOMPARE(calls_to("io.example.good"), QStringList({"sdk_version", "set_handle", "get_info"}));

    Plugin& plugin = *found.plugin;
    QCOMPARE(plugin.info.id, "io.example.good");
    QCOMPARE(plugin.info.name, "Good");
    QCOMPARE(plugin.info.version, QVersionNumber(1, 2, 3));
    QCOMPARE(plugin.info.author, "Example");
    QCOMPARE(plugin.info.contact, "good@example.invalid");
    QCOMPARE(plugin.info.description, "Does everything once.");
    // Fields the plugin doesn't supply are left empty or null.
    QVERIFY(plugin.info.update_url.isEmpty());
    QVERIFY(plugin.info.icon.isNull());
    QVERIFY(plugin.entry_points.load && plugin.entry_points.postload
            && plugin.entry_points.unload && plugin.entry_points.preferences.build
            && plugin.entry_points.preferences.migrate_load
            && plugin.entry_points.preferences.migrate_save
            && plugin.entry_points.preferences.confirm);
    // An accepted record keeps its library loaded after discovery, unlike a refused one.
    QVERIFY(plugin.library && plugin.library->isLoaded());
    QVERIFY(mapped(placed));

    // The handle the plugin got is the record, and the services answer from it.
    luma_plugin* handle = to_handle(&plugin);
    // set_handle received the record's own address as a handle, which is how the services below
    // reach the record.
    QVERIFY(argument_of("io.example.good set_handle") == handle);
    QCOMPARE(QString::fromUtf8(luma_plugin_get_install_dir(handle)),
             install.folder("io.example.good"));
    QCOMPARE(QString::fromUtf8(luma_plugin_get_data_dir(handle)),
             install.path("data/plugins/io.example.good"));
    // The preference file path is derived from the data folder even though no file exists yet.
    QCOMPARE(plugin.preferences->path(), install.prefs("io.example.good"));
    QCOMPARE(luma_plugin_preferences_store(handle),
             luma::engine::to_handle(&plugin.preferences->store()));
}

// The executable's record comes from make_host_plugin rather than discovery: no library, the
// installation root as its install folder, and a data folder following the same data/plugins/<id>
// rule as a plugin's.
void TestPluginLoader::executable_record()
{
    Install install;
    const std::unique_ptr<Plugin> host = make_host_plugin(host_entry_points(), {});
    // host_plugin_handle returns the handle of the record just made, without being given it.
    QCOMPARE(host_plugin_handle(), to_handle(host.get()));
    QCOMPARE(host->info.id, "io.ostrand.lumawell");
    QCOMPARE(host->info.name, "Lumawell");
    QCOMPARE(host->info.version, QVersionNumber(0, 9, 4));
    QCOMPARE(host->info.author, "Ostrand");
    const QUrl update(host->info.update_url);
    QVERIFY(update.isValid());
    // Only the shape of the update address is checked: its path ends in /manifest.json and its
    // fragment names the platform.
    QVERIFY(update.path().endsWith("/manifest.json"));
    QCOMPARE(update.fragment(), "linux-x86_64");
    QVERIFY(!host->library);
    QCOMPARE(QString::fromUtf8(host->install_dir), install.path("install"));
    QCOMPARE(QString::fromUtf8(host->data_dir), install.path("data/plugins/io.ostrand.lumawell"));
    // The entry points given are kept as passed.
    QVERIFY(host->entry_points.load == &host_load);
    QVERIFY(luma_plugin_preferences_store(host_plugin_handle()));
}

// With a null handle, the folder getters return empty strings, the store getter returns null, and
// invalidating returns without effect on the test.
void TestPluginLoader::services_with_null_handle()
{
    QCOMPARE(luma_plugin_get_install_dir(nullptr), "");
    QCOMPARE(luma_plugin_get_data_dir(nullptr), "");
    QVERIFY(!luma_plugin_preferences_store(nullptr));
    luma_plugin_invalidate_preferences(nullptr);
}

void TestPluginLoader::finding_skips_refused_and_duplicate_plugins()
{
    Install install;
    install.place("badversion", "io.example.badversion");
    install.place("mismatch", "io.example.elsewhere");
    install.place("failing", "io.example.failing");
    install.place("good", "io.example.good");
    install.place("noload", "io.example.noload", "io.example.noload.so");
    // This fixture claims the executable's id; because the host record is added first, it is
    // refused as a duplicate after its own discovery ran.
    const QString impostor = install.place("impostor", "io.ostrand.lumawell");
    // A plain file among the plugin folders is passed over without any log line.
    Install::write(install.path("install/plugins/readme.txt"), "not a folder");

    PluginList list;
    // Added before finding, so its id is already taken and the list starts with it.
    list.add(make_host_plugin({}, {}));
    LogCapture log(QtDebugMsg);
    find_plugins(list);

    const QString plugins = install.path("install/plugins/");
    // Folders are visited in name order. Plugins without a name or author log their id as the name
    // and empty author fields, and the duplicate refusal quotes the folder and where the existing
    // id lives.
    QCOMPARE(log.take(), QStringList({
        "Found plugin in " + plugins + "io.example.badversion",
        "  Supports SDK version: 2",
        "Failed to load plugin at " + plugins + "io.example.badversion/io.example.badversion: "
            "required SDK version is not supported (got 2, supports 1)",
        "Found plugin in " + plugins + "io.example.elsewhere",
        "  Supports SDK version: 1",
        "Failed to load plugin at " + plugins + "io.example.elsewhere/io.example.elsewhere: "
            "the plugin ID and directory do not match (ID is io.example.other, directory is "
            "io.example.elsewhere)",
        "Found plugin in " + plugins + "io.example.failing",
        "  Supports SDK version: 1",
        "Found plugin io.example.failing: \"io.example.failing\" by  ()",
        "Found plugin in " + plugins + "io.example.good",
        "  Supports SDK version: 1",
        "Found plugin io.example.good: \"Good\" by Example (good@example.invalid)",
        "Found plugin in " + plugins + "io.example.noload",
        "  Supports SDK version: 1",
        "Found plugin io.example.noload: \"io.example.noload\" by  ()",
        "Found plugin in " + plugins + "io.ostrand.lumawell",
        "  Supports SDK version: 1",
        "Found plugin io.ostrand.lumawell: \"io.ostrand.lumawell\" by  ()",
        "Failed to load plugin at " + plugins + "io.ostrand.lumawell: a plugin with the ID "
            "io.ostrand.lumawell already exists in " + install.path("install"),
    }));

    QStringList ids;
    for (const auto& plugin : list.plugins())
        ids << plugin->info.id;
    // Refused plugins and the impostor are left out; the host stays first, then folder order.
    QCOMPARE(ids, QStringList({"io.ostrand.lumawell", "io.example.failing", "io.example.good",
                               "io.example.noload"}));
    // The impostor never loaded, so it is not unloaded either; its library is gone.
    QCOMPARE(calls_to("io.ostrand.lumawell"),
             QStringList({"sdk_version", "set_handle", "get_info"}));
    QVERIFY(!mapped(impostor));
}

void TestPluginLoader::folders_are_visited_in_name_order()
{
    // Enough folders, created out of order, that a file system listing them in name order by
    // chance is practically ruled out; the test says so when it happens anyway.
    Install install;
    QStringList names;
    // (i * 7) % 16 hits each of 0 to 15 once, because 7 and 16 share no factor: i = 0, 1, 2, 3
    // give p00, p07, p0e, p05. Two zero-padded hex digits make name order match numeric order.
    for (int i = 0; i < 16; ++i)
        names << QStringLiteral("io.example.p%1").arg((i * 7) % 16, 2, 16, QChar(u'0'));
    for (const QString& name : names)
        QDir().mkpath(install.folder(name));
    QStringList sorted = names;
    sorted.sort();
    // QDir::Unsorted gives the file system's own order, which decides whether the test can show
    // anything here.
    const QStringList raw = QDir(install.path("install/plugins"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (raw == sorted)
        QSKIP("this file system lists folders in name order, so the order is not tested here");

    PluginList list;
    LogCapture log(QtDebugMsg);
    // The folders hold no library, so each yields only its "Found plugin in" line, which is enough
    // to see the visiting order.
    find_plugins(list);
    QStringList visited;
    for (const QString& line : log.take()) {
        // mid(16) drops the 16-character "Found plugin in " prefix, leaving the folder path, whose
        // last part is the name.
        if (line.startsWith("Found plugin in "))
            visited << QFileInfo(line.mid(16)).fileName();
    }
    QCOMPARE(visited, sorted);
}

void TestPluginLoader::the_users_plugins_come_after_the_installed_ones()
{
    Install install;
    install.place("good", "io.example.good");
    // The user's plugins share the data tree with the preference files.
    install.place("noload", "io.example.noload", {}, "data/plugins");
    // A second copy of good in the user's folder, which must be refused.
    const QString shadow = install.place("good", "io.example.good", {}, "data/plugins");
    // Every plugin's data folder is here too; without a library it is no plugin.
    Install::write(install.prefs("io.example.failing"), "<preferences version=\"1\"/>");

    PluginList list;
    // Warning level keeps only the refusal line.
    LogCapture log(QtWarningMsg);
    find_plugins(list);
    QStringList ids;
    for (const auto& plugin : list.plugins())
        ids << plugin->info.id;
    QCOMPARE(ids, QStringList({"io.example.good", "io.example.noload"}));
    // The user's plugin records the user folder as its install folder.
    QCOMPARE(QString::fromUtf8(list.plugins().back()->install_dir),
             install.path("data/plugins/io.example.noload"));
    // A user's copy cannot replace what the install tree has.
    QCOMPARE(log.take(), QStringList({
        "Failed to load plugin at " + QFileInfo(shadow).path() + ": a plugin with the ID "
            "io.example.good already exists in " + install.folder("io.example.good"),
    }));
}

void TestPluginLoader::initialize_all_in_three_passes_then_unload_in_order()
{
    Install install;
    const QString failing = install.place("failing", "io.example.failing");
    const QString good = install.place("good", "io.example.good");
    const QString noload = install.place("noload", "io.example.noload");
    // good's stored count of 3 is read during the preference pass, because good provides a page
    // build.
    Install::write(install.prefs("io.example.good"),
                   "<preferences version=\"1\"><prop key=\"count\" type=\"int\">3</prop>"
                   "</preferences>");

    // Held by unique_ptr so the end of the test can destroy them in a chosen order: registry
    // first, then the list.
    auto list = std::make_unique<PluginList>();
    list->add(make_host_plugin(host_entry_points(), {}));
    find_plugins(*list);
    // Discovery's calls are dropped so only start-up's calls are compared.
    forget_calls();

    auto registry = std::make_unique<luma::engine::NodeRegistry>();
    LogCapture log(QtDebugMsg);
    list->initialize_all(*registry);
    // Every record gets the preference pass before any load. A record whose load fails is unloaded
    // at once, before the next loads, and gets no postload. Each record still gets its log line
    // when it lacks the entry point, as noload shows.
    QCOMPARE(log.take(), QStringList({
        "Initializing all plugins",
        "Initializing plugin preferences:",
        "  Initialize io.ostrand.lumawell preferences",
        "  Initialize io.example.failing preferences",
        "  Initialize io.example.good preferences",
        "  Initialize io.example.noload preferences",
        "Loading plugins:",
        "  Loading io.ostrand.lumawell",
        "io.ostrand.lumawell registered node io.ostrand.lumawell.kind",
        "  Loading io.example.failing",
        "io.example.failing registered node io.example.failing.kind",
        "  Plugin failed to load.",
        "Unloading io.example.failing",
        "  Loading io.example.good",
        "io.example.good registered node io.example.good.kind",
        "  Loading io.example.noload",
        "Calling postload on plugins:",
        "  Postload io.ostrand.lumawell",
        "  Postload io.example.good",
        "  Postload io.example.noload",
    }));
    // good reads its file through migrate_load before confirm; noload logs loading and postload
    // but reports neither call, and the host reports no unload.
    QCOMPARE(calls, QStringList({
        "host confirm",
        "io.example.good migrate_load", "io.example.good confirm",
        "io.example.noload confirm",
        "host load",
        "io.example.failing load", "io.example.failing unload",
        "io.example.good load",
        "host postload", "io.example.good postload",
    }));
    // Each preference entry point gets the plugin's own store.
    const std::vector<std::unique_ptr<Plugin>>& plugins = list->plugins();
    // The failed plugin's record is removed, leaving host, good and noload, so plugins[1] is good.
    QCOMPARE(plugins.size(), size_t(3));
    QVERIFY(argument_of("io.example.good confirm")
            == luma_plugin_preferences_store(to_handle(plugins[1].get())));
    QCOMPARE(stored_int(to_handle(plugins[1].get()), "count"), 3);

    // The failed plugin is gone at once, with everything it registered.
    QVERIFY(!mapped(failing));
    QVERIFY(!registry->find("io.example.failing.kind"));
    // Registering the failed plugin's node id in a fresh load gives one pending node, showing the
    // unload also freed the id.
    luma_load later = registry->start_load({});
    luma_node_def def{};
    def.id = "io.example.failing.kind"; // its id is free again
    luma_register_node(&later, &def);
    QCOMPARE(later.pending_nodes.size(), size_t(1));
    QVERIFY(registry->find("io.example.good.kind"));
    QVERIFY(registry->find("io.ostrand.lumawell.kind"));
    // Every remaining record, the host included, is marked as loaded.
    for (const auto& plugin : plugins)
        QVERIFY(plugin->load_called);

    forget_calls();
    log.take();
    // Registry first, then the list, which unloads in record order; the host has no library or
    // unload entry point and only logs.
    registry.reset();
    list.reset();
    QCOMPARE(log.take(), QStringList({"Unloading io.ostrand.lumawell", "Unloading io.example.good",
                                      "Unloading io.example.noload"}));
    // No migrate_save runs, since nothing was edited after the read.
    QCOMPARE(calls, QStringList({"io.example.good unload", "io.example.noload unload"}));
    QVERIFY(!mapped(good));
    QVERIFY(!mapped(noload));
}

void TestPluginLoader::records_never_loaded_unload_quietly()
{
    Install install;
    const QString good = install.place("good", "io.example.good");
    LogCapture log(QtDebugMsg);
    {
        PluginList list;
        find_plugins(list);
        // Invalidated, yet neither saved nor unloaded on destruction, because this record never
        // went through start-up.
        list.plugins().front()->preferences->invalidate();
        log.take();
        forget_calls();
    }
    QCOMPARE(log.take(), QStringList());
    QVERIFY(calls.isEmpty()); // neither saved nor told to unload
    QVERIFY(!QFile::exists(install.prefs("io.example.good")));
    QVERIFY(!mapped(good));
}

void TestPluginLoader::preferences_read_only_with_a_page_and_not_rewritten_unchanged()
{
    Install install;
    install.place("good", "io.example.good");
    install.place("noload", "io.example.noload");
    // Not as the writer lays a file out, so a rewrite would show.
    const QByteArray stored = "<preferences version=\"1\"><prop key=\"count\" type=\"int\">7"
                              "</prop></preferences>";
    Install::write(install.prefs("io.example.good"), stored);
    Install::write(install.prefs("io.example.noload"), stored);

    {
        PluginList list;
        find_plugins(list);
        luma::engine::NodeRegistry registry;
        LogCapture log;
        list.initialize_all(registry);
        // At default level start-up writes nothing when both files read cleanly.
        QCOMPARE(log.take(), QStringList());

        luma_plugin* good = to_handle(list.plugins()[0].get());
        luma_plugin* noload = to_handle(list.plugins()[1].get());
        QCOMPARE(stored_int(good, "count"), 7);
        // Without a page nothing is read, yet the store exists and is confirmed.
        QVERIFY(luma_plugin_preferences_store(noload));
        // noload has no page, so its values stay empty even though its file holds a count.
        QCOMPARE(list.plugins()[1]->preferences->values().size(), 0);
        QVERIFY(argument_of("io.example.noload confirm") == luma_plugin_preferences_store(noload));
        // Cleared so only the calls made when the block ends are compared: registry, then list,
        // are destroyed.
        forget_calls();
    }
    // Each plugin's unload runs but no migrate_save, and both files stay byte for byte, so
    // unchanged preferences are not rewritten.
    QCOMPARE(calls, QStringList({"io.example.good unload", "io.example.noload unload"}));
    QCOMPARE(read_all(install.prefs("io.example.good")), stored);
    QCOMPARE(read_all(install.prefs("io.example.noload")), stored);
}

void TestPluginLoader::unreadable_preferences_leave_the_store_empty_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file
    QTest::addColumn<QStringList>("lines");   // %1 is the file

    // A missing file gives a single warning with the system's error text.
    QTest::newRow("missing") << QByteArray()
        << QStringList("Can't read preferences from %1: No such file or directory");
    // Parse errors come from the project reader, which names "project" and the line, followed by a
    // preferences failure line.
    QTest::newRow("not xml") << QByteArray("count=3")
        << QStringList({"(while parsing project; line 1) Start tag expected.",
                        "Failed to read preferences from %1"});
    QTest::newRow("broken after a value")
        << QByteArray("<preferences version=\"1\">\n<prop key=\"count\" type=\"int\">3</prop>\n"
                      "<prop key=\"other\" type=\"int\">4</pr")
        << QStringList({"(while parsing project; line 3) Premature end of document.",
                        "Failed to read preferences from %1"});
    // Version 2 is refused as newer than the supported version 1.
    QTest::newRow("too new") << QByteArray("<preferences version=\"2\"/>")
        << QStringList({"(while loading project; line 1) project format is too new: expected a "
                        "version at or below 1, got version 2",
                        "Failed to read preferences from %1"});
}

void TestPluginLoader::unreadable_preferences_leave_the_store_empty()
{
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, lines);
    Install install;
    const QString path = install.prefs("component");
    if (!contents.isEmpty())
        Install::write(path, contents);

    // Used without a library or plugin record, with the component's callbacks.
    PluginPreferences preferences(path, component_callbacks);
    LogCapture log;
    preferences.load();
    for (QString& line : lines)
        line.replace("%1", path);
    QCOMPARE(log.take(), lines);
    QCOMPARE(preferences.values().size(), 0);
    QCOMPARE(calls, QStringList("component confirm")); // sees its defaults
    // A failed read leaves nothing to save.
    QVERIFY(!preferences.dirty());
}

void TestPluginLoader::edited_preferences_are_written_and_read_back()
{
    Install install;
    const QString path = install.prefs("component");
    {
        PluginPreferences preferences(path, component_callbacks);
        // The file doesn't exist yet, so load warns once; ignoreMessage expects exactly this text.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Can't read preferences from " + path
                                                      + ": No such file or directory"));
        preferences.load();
        // Set directly on the collection, bypassing the commands; it is still written with the
        // edit below.
        preferences.values().find_or_create("zeta")->set(PropertyValue::string("kept"));

        // An edit made on the page marks the preferences for saving.
        auto& commands = preferences.commands();
        // Executing a property command is what marks the preferences dirty.
        commands.execute(commands.property_command(count_key, PropertyValue::integer(21)));
        QVERIFY(preferences.dirty());
        forget_calls();
        // Only confirm shows in the calls: doubling_save runs too but records nothing.
        preferences.save();
        QVERIFY(!preferences.dirty());
        QCOMPARE(calls, QStringList("component confirm"));
    }
    // What migrate_save wrote comes first, then the live values.
    PropertyCollection written;
    QCOMPARE(luma::project::read_preferences(read_all(path), written), luma::project::read_ok);
    QCOMPARE(written.key_order(), QStringList({"doubled", "zeta", "count"}));
    // count 21 doubled gives 42.
    QCOMPARE(written.find("doubled")->value(), PropertyValue::integer(42));

    // A fresh object reads the file back, restoring both the edit and the directly set value.
    PluginPreferences again(path, component_callbacks);
    again.load();
    QCOMPARE(luma_store_get_int(luma::engine::to_handle(&again.store()), count_key), 21);
    QCOMPARE(again.values().find("zeta")->value(), PropertyValue::string("kept"));

    // Saved values are clean: another save writes nothing.
    QVERIFY(QFile::remove(path));
    again.save();
    QVERIFY(!QFile::exists(path));
}

void TestPluginLoader::invalidated_preferences_rebuild_the_page_and_are_saved()
{
    Install install;
    install.place("good", "io.example.good");
    {
        PluginList list;
        find_plugins(list);
        Plugin& good = *list.plugins().front();
        QVERIFY(!good.preferences->dirty());
        auto page = std::make_unique<FixedContextPage>();
        const void* context = &page->context;
        good.preferences->surface().set_page(std::move(page));

        luma_plugin* handle = to_handle(&good);
        luma_store_set_int(luma_plugin_preferences_store(handle), count_key, 5);
        // Two invalidations before the event loop runs lead to a single rebuild, as the count
        // below checks.
        luma_plugin_invalidate_preferences(handle);
        luma_plugin_invalidate_preferences(handle);
        QVERIFY(good.preferences->dirty());
        // QTRY_VERIFY runs the event loop until the rebuild has happened.
        QTRY_VERIFY(calls.contains("io.example.good build"));
        QCOMPARE(calls.count("io.example.good build"), 1); // one rebuild for both calls
        QVERIFY(argument_of("io.example.good build") == context);
        // Without this flag unloading saves nothing, as records_never_loaded_unload_quietly shows.
        good.load_called = true; // as after start-up, so unloading saves
        forget_calls();
    }
    // Dirty preferences are confirmed and migrated, and the file is written, before the plugin's
    // unload runs.
    QCOMPARE(calls, QStringList({"io.example.good confirm", "io.example.good migrate_save",
                                 "io.example.good unload"}));
    PropertyCollection written;
    QCOMPARE(luma::project::read_preferences(read_all(install.prefs("io.example.good")), written),
             luma::project::read_ok);
    QCOMPARE(written.key_order(), QStringList({"doubled", "count"}));
    // count 5 doubled gives 10.
    QCOMPARE(written.find("doubled")->value(), PropertyValue::integer(10));
}

void TestPluginLoader::failed_write_keeps_the_edits_for_the_next_save()
{
    Install install;
    // A file where the data folder should be makes every write fail.
    const QString folder = install.path("data/plugins/component");
    Install::write(folder, "in the way");
    PluginPreferences preferences(folder + "/prefs.xml", component_callbacks);
    // Marks the preferences dirty without any load.
    preferences.invalidate();

    LogCapture log;
    preferences.save();
    const QStringList lines = log.take();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("Can't write preferences to " + folder + "/prefs.xml: "),
             qPrintable(lines[0]));
    // Still dirty after the failed write, so the next save tries again.
    QVERIFY(preferences.dirty());

    // With the blocking file gone, the next save creates the folder and writes the file.
    QVERIFY(QFile::remove(folder));
    preferences.save();
    QVERIFY(!preferences.dirty());
    QVERIFY(QFile::exists(folder + "/prefs.xml"));
}

QTEST_MAIN(TestPluginLoader)
#include "tst_plugin_loader.moc"
