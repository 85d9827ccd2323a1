// The updater: manifest rules, skipping, version resolution, the hand-off to the update host
// and checks against a local HTTP server.
#include "manifests.h"
#include "signer.h"

#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/tmpfs_mount.h"

#include "pluginhost/app_paths.h"
#include "pluginhost/plugin_list.h"
#include "updater/handoff.h"
#include "updater/ignored_versions.h"
#include "updater/manifest.h"
#include "updater/manifest_trust.h"
#include "updater/trust_store.h"
#include "updater/node_role.h"
#include "updater/update_changelogs.h"
#include "updater/update_loader.h"
#include "updater/resolve.h"
#include "updater/update_manager.h"
#include "updater/update_window.h"
#include "engine/command_manager.h"
#include "engine/node_registry.h"
#include "support/dialog_answers.h"
#include "widgets/main_window.h"
#include "widgets/main_window_view_model.h"
#include <QMenuBar>
#include <QTcpServer>
#include "updater/update_window_view_model.h"
#include "pluginhost/host_plugin.h"

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QTextBrowser>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace luma;
using test::DialogAnswers;

namespace {

// Tests the updater from manifest text to installed files: manifest rules, entry skipping, version
// resolution over a graph of components, the role each node shows in the update window, changelog
// fetching, remembering skipped versions, the hand-off to the update host and its cleanup on the
// next start, signature and freshness checks, the https-only address policy on every fetch, plugin
// installation, and a full check, choose and install run against a local HTTP server. A few
// helpers build manifest JSON and read or write files. Data-driven slots pair a *_data method that
// adds rows with the slot of the same name that reads them. Tests that install plugins or open
// windows first point the app paths at temporary folders with set_app_paths_for_testing.
QByteArray json(const QJsonObject& object)
{
    // Compact output has no newlines or indentation, so a body built here differs from the
    // indented toJson() form used elsewhere only in whitespace.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Wraps entries in formatVersion 1, the only format the reader accepts (the format 2 and 3 rows
// are refused); an empty array still yields a document, which the reader must reject as "entries
// is empty".
QJsonObject manifest(const QJsonArray& entries)
{
    return {{"formatVersion", 1}, {"entries", entries}};
}

// A plugin's manifest names its maker's key.
QJsonObject signed_by(const test::Signer& signer, QJsonObject manifest)
{
    // Base64 is plain ASCII, so Latin-1 decoding is exact; insert replaces any publicKey already
    // present, so the manifest names exactly one key.
    manifest.insert("publicKey", QString::fromLatin1(signer.public_key().toBase64()));
    return manifest;
}

// Gives an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one; tests that poll for a file the host writes rely on this while it does not yet exist.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY returns only from this void helper, not from the calling test, so a failed open records
// the failure and the caller carries on; the result of write is not checked.
void write_all(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// QTest runs each private slot in declaration order; a slot whose name ends in _data fills a table
// that QTest hands row by row to the slot of the same name without the suffix.
class TestUpdater : public QObject {
    Q_OBJECT
private slots:
    void manifest_rules_data();
    void manifest_rules();
    void a_valid_manifest_is_read_whole();
    void ignored_and_older_entries_are_skipped();
    void resolution_data();
    void resolution();
    void a_hopeless_search_keeps_installed_versions();
    void changing_the_choice_keeps_what_stays_data();
    void changing_the_choice_keeps_what_stays();
    void window_roles_data();
    void window_roles();
    void changelogs_load_once_per_url();
    void skipped_versions_are_remembered();
    void base_url_drops_file_and_fragment();
    void everything_skipped_hands_off_no_component();
    void handoff_failures_data();
    void handoff_failures();
    void handoff_starts_the_host_and_next_start_cleans_up();
    void check_fetches_every_manifest();
    void only_signed_fresh_manifests_are_trusted_data();
    void only_signed_fresh_manifests_are_trusted();
    void the_signing_script_signs_what_the_program_checks();
    void a_new_plugin_keeps_the_key_it_was_installed_with();
    void every_hop_follows_the_address_policy_data();
    void every_hop_follows_the_address_policy();
    void change_logs_follow_the_address_policy();
    void plugin_install_replaces_an_installed_record();
    void an_icon_follows_the_address_policy();
    void plugin_install_failures_return_to_idle_data();
    void plugin_install_failures_return_to_idle();
    void the_window_says_why_nothing_was_offered_data();
    void the_window_says_why_nothing_was_offered();
    void a_read_only_installation_keeps_its_own_plugins_data();
    void a_read_only_installation_keeps_its_own_plugins();
    void a_user_chooses_accepts_and_gets_the_update();
};

// Each row pairs a manifest body with the one warning read_manifest must log for it; most rows
// start from a valid entry and change a single field, so the warning names exactly that field.
void TestUpdater::manifest_rules_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("warning");
    // Every validation warning starts with this text; the leading "a" is the component id that
    // manifest_rules passes to read_manifest.
    const QString head = "a updater: failed to validate manifest: ";
    const QJsonObject good = test::manifest_entry("1.0");
    // An undefined value means remove the key, so one helper covers both missing fields and wrong
    // values; the changed entry is the manifest's only entry, so every path starts with
    // entries[0].
    const auto with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject entry = good;
        if (value.isUndefined())
            entry.remove(key);
        else
            entry.insert(key, value);
        return json(manifest({entry}));
    };
    // Puts a single step into a method named m, so paths read entries[0].methods.m[0].
    const auto step = [&](const QJsonObject& s) { return with("methods", QJsonObject{{"m", QJsonArray{s}}}); };

    // A truncated object fails JSON parsing before any validation, and the warning carries Qt's
    // own parse error text.
    QTest::newRow("not json") << QByteArray("{") << "a updater: failed to parse manifest: unterminated object";
    // Top-level checks: a missing or unsupported formatVersion is refused, then a missing or empty
    // entries array.
    QTest::newRow("no format") << json({{"entries", QJsonArray{good}}}) << head + "formatVersion is missing";
    QTest::newRow("format 2") << json({{"formatVersion", 2}, {"entries", QJsonArray{good}}})
                              << head + "formatVersion 2 is not supported";
    QTest::newRow("no entries") << json({{"formatVersion", 1}}) << head + "entries is missing";
    QTest::newRow("empty entries") << json(manifest({})) << head + "entries is empty";
    QTest::newRow("no version") << with("version", QJsonValue::Undefined) << head + "entries[0].version is missing";
    // A version with a text suffix is refused as a whole, not read up to its numeric part.
    QTest::newRow("bad version") << with("version", "1.0-beta") << head + "entries[0].version is an invalid version";
    QTest::newRow("no description") << with("descriptionUrl", QJsonValue::Undefined)
                                    << head + "entries[0].descriptionUrl is missing";
    // provides and requires map ids to versions; each value is checked and the warning names the
    // key inside them (x, y). An empty string is not a version either.
    QTest::newRow("bad provides") << with("provides", QJsonObject{{"x", "new"}})
                                  << head + "entries[0].provides.x is an invalid version";
    QTest::newRow("bad requires") << with("requires", QJsonObject{{"y", ""}})
                                  << head + "entries[0].requires.y is an invalid version";
    QTest::newRow("no methods") << with("methods", QJsonValue::Undefined) << head + "entries[0].methods is missing";
    QTest::newRow("empty method") << with("methods", QJsonObject{{"m", QJsonArray{}}})
                                  << head + "entries[0].methods is empty";
    // A step needs exactly one of download, run or extract: none is refused, and so is more than
    // one.
    QTest::newRow("step of no kind") << step({{"destination", "x"}})
                                     << head + "entries[0].methods.m[0] must have at least download, run or extract";
    QTest::newRow("download and run") << step({{"download", "x"}, {"run", true}, {"destination", "x"}})
                                      << head + "entries[0].methods.m[0] can only have either download, run or extract";
    // A download needs destination, sha256 and size; each of these rows leaves out one, showing
    // that each is checked on its own.
    QTest::newRow("download without destination") << step({{"download", "x"}, {"sha256", "0"}, {"size", 1}})
                                                   << head + "entries[0].methods.m[0].destination is missing";
    QTest::newRow("download without sha256") << step({{"download", "x"}, {"destination", "x"}, {"size", 1}})
                                             << head + "entries[0].methods.m[0].sha256 is missing";
    QTest::newRow("download without size") << step({{"download", "x"}, {"destination", "x"}, {"sha256", "0"}})
                                           << head + "entries[0].methods.m[0].size is missing";
    QTest::newRow("extract without destination") << step({{"extract", "x"}})
                                                 << head + "entries[0].methods.m[0].destination is missing";
    // What the update host would refuse is refused before the user can accept it.
    const QJsonObject fetch{{"download", "x"}, {"destination", "x"}, {"sha256", QString(64, 'a')}, {"size", 1}};
    // fetch is a complete download step with a well-formed hash of 64 'a' digits; fetch_with
    // changes one key, so the rows below test the rules on values, which report with a colon after
    // the step path instead of naming a missing field.
    const auto fetch_with = [&](const QString& key, const QJsonValue& value) {
        QJsonObject changed = fetch;
        changed.insert(key, value);
        return step(changed);
    };
    // Size must be a JSON number, not numeric text, and not negative.
    QTest::newRow("size as text") << fetch_with("size", "12") << head + "entries[0].methods.m[0]: size is not a whole number of bytes";
    QTest::newRow("negative size") << fetch_with("size", -1) << head + "entries[0].methods.m[0]: size is not a whole number of bytes";
    // 63 digits is one short, while 64 'g' characters have the right length but are not
    // hexadecimal, so length and alphabet are checked separately.
    QTest::newRow("short sha256") << fetch_with("sha256", QString(63, 'a'))
                                  << head + "entries[0].methods.m[0]: sha256 is not 64 hexadecimal digits";
    QTest::newRow("sha256 not hex") << fetch_with("sha256", QString(64, 'g'))
                                    << head + "entries[0].methods.m[0]: sha256 is not 64 hexadecimal digits";
    // A destination must stay under the component's folder: climbing out with ".." and an absolute
    // path are both refused, and the warning quotes the path.
    QTest::newRow("destination up") << fetch_with("destination", "../x")
        << head + "entries[0].methods.m[0]: destination \"../x\" is not inside the component's folder";
    QTest::newRow("destination absolute") << fetch_with("destination", "/etc/x")
        << head + "entries[0].methods.m[0]: destination \"/etc/x\" is not inside the component's folder";
    // Payload addresses must be https; this is checked while reading the manifest, before anything
    // is fetched.
    QTest::newRow("plain http payload") << fetch_with("download", "http://files.invalid/x")
        << head + "entries[0].methods.m[0]: download http://files.invalid/x: only https addresses are allowed";
    // Order inside a method matters: extract and run must come after a download, so either one as
    // the first step is refused even when a download follows it.
    QTest::newRow("extract first") << with("methods", QJsonObject{{"m", QJsonArray{QJsonObject{{"extract", true}, {"destination", "x"}}, fetch}}})
                                   << head + "entries[0].methods.m[0]: extract does not follow a download";
    QTest::newRow("run first") << with("methods", QJsonObject{{"m", QJsonArray{QJsonObject{{"run", true}}}}})
                               << head + "entries[0].methods.m[0]: run does not follow a download";
    // Later steps are checked too, and an empty destination counts as outside the folder; m[1] in
    // the warning shows which step failed.
    QTest::newRow("bad second step") << with("methods", QJsonObject{{"m", QJsonArray{fetch, QJsonObject{{"extract", true}, {"destination", ""}}}}})
        << head + "entries[0].methods.m[1]: destination \"\" is not inside the component's folder";
    // Validation goes past the first entry: a good first entry does not excuse a broken second
    // one.
    QJsonObject second = test::manifest_entry("2.0");
    second.remove("descriptionUrl");
    QTest::newRow("second entry counts") << json(manifest({good, second}))
                                         << head + "entries[1].descriptionUrl is missing";
}

// Reading must fail and log exactly one line, the expected warning, with nothing before or after
// it.
void TestUpdater::manifest_rules()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, warning);
    test::LogCapture log;
    QVERIFY(!updater::read_manifest(body, "a"));
    QCOMPARE(log.take(), QStringList{warning});
}

void TestUpdater::a_valid_manifest_is_read_whole()
{
    QJsonObject entry = test::manifest_entry("1.2.3");
    // Release dates are ISO 8601 with milliseconds and a Z suffix, read as UTC.
    entry.insert("releaseDate", "2026-03-01T10:20:30.456Z");
    entry.insert("provides", QJsonObject{{"a", "1.2.3"}});
    entry.insert("requires", QJsonObject{{"io.ostrand.lumawell", "0.9"}});
    QJsonObject undated = test::manifest_entry("1.0");
    // An unreadable date does not reject the entry; it only leaves release_date invalid, as the
    // last check shows, and logs nothing.
    undated.insert("releaseDate", "yesterday");
    test::LogCapture log;
    const auto read = updater::read_manifest(json(manifest({entry, undated})), "a");
    // Both entries are kept and no line is logged at all, so optional fields never produce
    // warnings when valid.
    QVERIFY(read);
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(read->entries.size(), size_t(2));
    const updater::ManifestEntry& first = read->entries[0];
    QCOMPARE(first.version, QVersionNumber(1, 2, 3));
    QCOMPARE(first.description_url, "changes-1.2.3.txt");
    QCOMPARE(first.release_date, QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30, 456), Qt::UTC));
    QCOMPARE(first.provides.value("a"), QVersionNumber(1, 2, 3));
    QCOMPARE(first.requirements.value("io.ostrand.lumawell"), QVersionNumber(0, 9));
    // Steps are kept per method name as the raw JSON arrays from the manifest, unchanged, so the
    // hand-off can pass them on as they are.
    QCOMPARE(first.methods.value("m"), entry["methods"].toObject()["m"].toArray());
    QVERIFY(!read->entries[1].release_date.isValid());
}

void TestUpdater::ignored_and_older_entries_are_skipped()
{
    // The installed version comes first, then the entries: installed 1.2.0, offered 1.1.0, 1.2.0,
    // 1.3.0 and 1.4.0; 1.3.0 is then ignored through the settings passed below.
    updater::ComponentRecord record = test::component("a 1.2.0 | 1.1.0 | 1.2.0 | 1.3.0 | 1.4.0");
    // Replacing the newest entry's methods with one named other leaves it without the required
    // method m, so it is dropped for that reason and not by version.
    record.manifest.entries.back().methods = {{"other", QJsonArray{}}};
    std::vector<updater::ComponentRecord> records{record};
    records.push_back(test::component("b 2.0 | 1.0"));
    test::LogCapture log(QtDebugMsg);
    // a ignores 1.3.0: 1.1.0 is older than the installed 1.2.0 and 1.3.0 is the ignored one, so
    // both are skipped; b's only entry 1.0 is older than its installed 2.0, so b has no candidates
    // and is dropped whole.
    const updater::Graph graph = updater::prepare_graph(records, {{"a", QVersionNumber(1, 3, 0)}});
    QVERIFY(graph.empty());
    QCOMPARE(log.lines.mid(0, 5), QStringList({
        "a updater: skipping entry 1.1.0 (current version=1.2.0, ignored version=1.3.0)",
        "a updater: skipping entry 1.3.0 (current version=1.2.0, ignored version=1.3.0)",
        "a updater: skipping entry 1.4.0 as it doesn't have the required method m",
        "b updater: skipping entry 1.0 (current version=2.0, ignored version=)",
        "b updater: skipping component as it has no candidate entries",
    }));
    // A timing line follows the skip lines; only its start is compared because the duration varies
    // from run to run.
    QVERIFY(log.lines.value(5).startsWith("Perf updater: prepared graph for 0 component(s) in "));

    // Before resolution the installed version is the only candidate left; it stays.
    updater::Graph nodes = updater::make_graph({record}, {{"a", QVersionNumber(1, 3, 0)}});
    QCOMPARE(nodes.size(), size_t(1));
    QCOMPARE(nodes[0].candidates, std::vector<int>{1});
    updater::resolve(nodes);
    QCOMPARE(test::describe(nodes), "a:1.2.0:1");
}

void TestUpdater::resolution_data()
{
    // A component line gives the id and installed version, then entries separated by '|'; +id:v
    // marks what an entry provides and -id:v what it requires. The expected text gives each node
    // as id, chosen version and a state that, in these rows, is 0 where a newer entry was taken, 1
    // where the installed version stays and 2 where nothing could be chosen.
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("chosen");
    // b 2.0 needs a 2.0, which a's newest entry provides, so both move to their newest entries.
    QTest::newRow("newest everywhere") << QStringList{"a 1.0 | 1.0 +a:1.0 | 2.0 +a:2.0", "b 1.0 | 2.0 -a:2.0 | 1.0"}
                                       << "a:2.0:0 b:2.0:0";
    // a 2.0 requires x, which no entry provides, so a falls back to its installed 1.0 while b,
    // needing nothing, still takes 1.1.
    QTest::newRow("requires nobody provides") << QStringList{"a 1.0 | 2.0 -x:1.0 | 1.0", "b 1.0 | 1.1 | 1.0"}
                                              << "a:1.0:1 b:1.1:0";
    // b's newest wants a 3.0 but a only reaches 2.0, so b drops to 1.5, whose requirement a 2.0 is
    // met.
    QTest::newRow("requirement too new") << QStringList{"a 1.0 | 2.0 +a:2.0", "b 1.0 | 2.0 -a:3.0 | 1.5 -a:2.0 | 1.0"}
                                         << "a:2.0:0 b:1.5:0";
    // a 3.0 needs b 3.0, which needs the api that only a 2.0 still offers.
    QTest::newRow("newest conflict") << QStringList{"a 1.0 | 3.0 +a:3.0 -b:3.0 | 2.0 +a:2.0 +api:3 | 1.0",
                                                    "b 1.0 | 3.0 +b:3.0 -api:3 | 1.0"}
                                     << "a:2.0:0 b:3.0:0";
    // Neither manifest lists the installed 1.0, so when both 2.0 entries fail there is nothing to
    // fall back to and both read "-"; resolve still reports success, since a component left
    // without a choice does not fail the search.
    QTest::newRow("no consistent choice") << QStringList{"a 1.0 | 2.0 -b:2.0", "b 1.0 | 2.0 -x:1.0"}
                                          << "a:-:2 b:-:2";
    // a 2.0 needs b 2.0, which needs a c that nothing provides, so b stays at 1.0 and a, left
    // without its b 2.0, stays too.
    QTest::newRow("unreachable chain") << QStringList{"a 1.0 | 2.0 -b:2.0 | 1.0", "b 1.0 | 2.0 +b:2.0 -c:1.0 | 1.0"}
                                       << "a:1.0:1 b:1.0:1";
    // A skipped component still resolves to its newest entry; skipping only changes what it
    // provides to others, as the next row shows.
    QTest::newRow("skipped stays offered") << QStringList{"a 1.0 skip | 2.0 +a:2.0 | 1.0 +a:1.0"} << "a:2.0:0";
    // A skipped node's newer entry provides nothing, so b can only lean on the installed a.
    QTest::newRow("skipped provides only installed")
        << QStringList{"a 1.0 skip | 2.0 +a:2.0 | 1.0 +a:1.0", "b 1.0 | 2.0 -a:2.0 | 1.5 -a:1.0 | 1.0 -a:1.0"}
        << "a:1.0:1 b:1.5:0";
    // p has nothing before the bar, so nothing is installed; its only entry needs a 1.0, which a's
    // installed version provides, so p is chosen and a stays.
    QTest::newRow("new plugin") << QStringList{"p | 1.0 -a:1.0", "a 1.0 | 1.0 +a:1.0"} << "p:1.0:0 a:1.0:1";
}

// resolve must succeed for every row; the whole graph is then written out and compared as one
// string.
void TestUpdater::resolution()
{
    QFETCH(QStringList, components);
    QFETCH(QString, chosen);
    updater::Graph graph = test::graph_of(components);
    QVERIFY(updater::resolve(graph));
    QCOMPARE(test::describe(graph), chosen);
}

void TestUpdater::a_hopeless_search_keeps_installed_versions()
{
    // Every pair of newer versions conflicts, which only complete assignments show.
    QStringList lines;
    // Each c component has two newer entries needing z 2.0, but z's 2.0 entry provides nothing and
    // needs a c0 9.0 that no entry offers, so no newer c entry can be satisfied; only complete
    // assignments reveal this, giving three choices for each of eight components.
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("c%1 1.0 | 3.0 +c%1:3.0 -z:2.0 | 2.0 +c%1:2.0 -z:2.0 | 1.0").arg(i);
    lines << "z 1.0 | 1.0 +z:1.0 | 2.0 -c0:9.0";
    // n has no installed version, so when the search gives up it has no version at all.
    lines << "n | 1.0";
    updater::Graph graph = test::graph_of(lines);
    test::LogCapture log;
    // A budget of 5 states is far too small for this graph, so resolve returns false and logs
    // exactly one line.
    QVERIFY(!updater::resolve(graph, 5));
    QCOMPARE(log.take(), QStringList{"updater: gave up resolving versions after 5 states; keeping the installed versions"});
    // Splitting at the spaces and skipping the first seven nodes checks c7, z and n.
    QCOMPARE(test::describe(graph).split(' ').mid(7),
             QStringList({"c7:1.0:1", "z:1.0:1", "n:-:2"}));
}

void TestUpdater::changing_the_choice_keeps_what_stays_data()
{
    QTest::addColumn<QStringList>("toggles");
    QTest::addColumn<QString>("chosen");
    // Each row names components whose skip flag is flipped in turn, resolving again beside the
    // staying nodes after every flip; the result must match the choice made with nothing changed.
    QTest::newRow("nothing changed") << QStringList{} << "b:2.0:0 c:2.0:0 n:1.0:0";
    QTest::newRow("an unrelated one skipped") << QStringList{"c"} << "b:2.0:0 c:2.0:0 n:1.0:0";
    QTest::newRow("a new plugin skipped and taken again") << QStringList{"n", "n"} << "b:2.0:0 c:2.0:0 n:1.0:0";
}

void TestUpdater::changing_the_choice_keeps_what_stays()
{
    QFETCH(QStringList, toggles);
    QFETCH(QString, chosen);
    // a stays at its installed 1.0, which b and the new plugin n need; c needs nothing.
    std::vector<updater::ComponentRecord> records;
    // n has no installed version ("-") and, like b, needs a 1.0, while a has nothing newer than
    // its installed 1.0.
    for (const QString line : {"a 1.0 | 1.0 +a:1.0", "b 1.0 | 2.0 -a:1.0", "c 1.0 | 2.0", "n - | 1.0 -a:1.0"})
        records.push_back(test::component(line));
    updater::Graph staying;
    // prepare_graph moves a, which has nothing newer to offer, into staying, so graph holds only
    // b, c and n.
    updater::Graph graph = updater::prepare_graph(records, {}, &staying);
    QCOMPARE(test::describe(staying), "a:1.0:1");
    for (const QString& id : toggles) {
        // Every id in the toggle lists is present in graph, so the iterator is never end here.
        const auto node = std::find_if(graph.begin(), graph.end(), [&](const auto& n) { return n.record.id == id; });
        node->skip = !node->skip;
        // The expected results show that b and n still find a 1.0 after each flip although a is
        // not in graph, because staying is passed in beside it.
        updater::resolve_beside(graph, staying);
    }
    QCOMPARE(test::describe(graph), chosen);
}

void TestUpdater::window_roles_data()
{
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("roles");
    // %1 becomes "" or " skip" to mark a component skipped; b 2.0 needs a 2.0, which only a's
    // newest entry provides.
    const QString a = "a 1.0%1 | 2.0 +a:2.0 | 1.0 +a:1.0", b = "b 1.0%1 | 2.0 -a:2.0 | 1.0";
    const QStringList pair{a.arg(""), b.arg("")};
    // The expected text lists each node's role kind and the other component it names; in these
    // rows 0 is a plain update, 1 a skipped one, 2 one that another component needs and 3 one held
    // back.
    QTest::newRow("independent") << QStringList{"a 1.0 | 2.0", "b 1.0 | 1.5"} << "0: 0:";
    // a's update is needed by b, so a shows kind 2 naming B; b depends on nothing and shows 0.
    QTest::newRow("required by another") << pair << "2:B 0:";
    // Skipping a holds b back: a shows as skipped and b is held back, naming A as the reason.
    QTest::newRow("skipped holds back its dependant") << QStringList{a.arg(" skip"), b.arg("")} << "1: 3:A";
    // Skipping the dependant frees a: a is a plain update and b shows only as skipped.
    QTest::newRow("dependant skipped") << QStringList{a.arg(""), b.arg(" skip")} << "0: 1:";
    // The dependency x is unknown to the graph, so the role names the bare id instead of a display
    // name.
    QTest::newRow("unknown dependency") << QStringList{"a 1.0 skip | 2.0 | 1.0", "b 1.0 | 2.0 -x:1.0 | 1.0"}
                                        << "1: 3:x";
}

void TestUpdater::window_roles()
{
    QFETCH(QStringList, components);
    QFETCH(QString, roles);
    updater::Graph graph = test::graph_of(components);
    updater::resolve(graph);
    QStringList seen;
    for (size_t i = 0; i < graph.size(); ++i) {
        const updater::NodeRole role = updater::node_role(graph, i);
        seen << QString::number(role.kind) + ':' + role.other;
    }
    QCOMPARE(seen.join(' '), roles);
}

void TestUpdater::changelogs_load_once_per_url()
{
    test::HttpServer server;
    // Only this path is served; /missing.txt gets an error from the server.
    server.serve("/changes.txt", "Fixed things.\n");
    updater::UpdateChangelogs changelogs;
    QStringList loaded;
    connect(&changelogs, &updater::UpdateChangelogs::text_loaded, this,
            [&](const char* url) { loaded << QString::fromUtf8(url); });
    const QUrl good(server.url("/changes.txt")), missing(server.url("/missing.txt"));
    test::LogCapture log(QtInfoMsg);
    // Two components ask for the same URL and a third for a missing one; the shared URL must be
    // requested only once.
    changelogs.fetch("a", good);
    changelogs.fetch("b", good);
    changelogs.fetch("c", missing);
    // Fetching is asynchronous: straight after the calls the shared URL is still loading.
    QCOMPARE(changelogs.status(good), updater::UpdateChangelogs::Status::loading);
    // text_loaded fires once per distinct URL, failures included, not once per fetch call, so two
    // signals are expected.
    QTRY_COMPARE(loaded.size(), 2);
    QCOMPARE(QSet<QString>(loaded.begin(), loaded.end()), QSet<QString>({good.toString(), missing.toString()}));
    QCOMPARE(changelogs.status(good), updater::UpdateChangelogs::Status::loaded);
    QCOMPARE(changelogs.text(good), "Fixed things.\n");
    QCOMPARE(changelogs.status(missing), updater::UpdateChangelogs::Status::failed);
    // Two requests in total confirm the second fetch of the shared URL reused the first.
    QCOMPARE(server.requests.size(), 2);
    QCOMPARE(log.lines.filter("fetching changelog").size(), 2);
    // The fetch is logged under the first component that asked for it (a); b's request adds no
    // line.
    QVERIFY(log.lines.contains("a updater: fetching changelog from " + good.toString()));
    QCOMPARE(log.lines.filter(QRegularExpression("^c updater: failed to fetch changelog: .+")).size(), 1);
}

void TestUpdater::skipped_versions_are_remembered()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    updater::Graph graph = test::graph_of({"a 1.0 | 2.0 | 1.0", "b 1.0 | 3.0", "c 1.0 | 1.5", "d 1.0 | 1.2"});
    updater::resolve(graph);
    // a, b and d are skipped in the graph; c is left as it is, so no ignored version is written
    // for it.
    graph[0].skip = graph[1].skip = graph[3].skip = true;
    // Settings already ignore b 4.0 and d 1.1 before the graph's skips are recorded.
    settings.beginWriteArray("Updates/IgnoredVersions");
    settings.setArrayIndex(0);
    settings.setValue("PluginId", "b");
    settings.setValue("Version", "4.0");
    settings.setArrayIndex(1);
    settings.setValue("PluginId", "d");
    settings.setValue("Version", "1.1");
    settings.endArray();
    // a gains 2.0, b keeps its newer 4.0 instead of being lowered to the skipped 3.0, and d rises
    // from 1.1 to 1.2; c, not skipped, stays absent.
    updater::record_skipped_versions(settings, graph);
    const updater::IgnoredVersions expected{
        {"a", QVersionNumber(2, 0)}, {"b", QVersionNumber(4, 0)}, {"d", QVersionNumber(1, 2)}};
    QCOMPARE(updater::read_ignored_versions(settings), expected);
}

void TestUpdater::base_url_drops_file_and_fragment()
{
    updater::ComponentRecord record;
    record.manifest_url = "https://updates.invalid/lumawell/stable/manifest.json#linux-x86_64";
    // The base keeps everything up to the last slash of the path, dropping the file name and the
    // fragment; the fragment itself names the method to use.
    QCOMPARE(record.base_url(), "https://updates.invalid/lumawell/stable/");
    QCOMPARE(record.required_method(), "linux-x86_64");
    record.manifest_url = "https://updates.invalid/plugins/obs/";
    // An address that already ends in a slash is its own base.
    QCOMPARE(record.base_url(), "https://updates.invalid/plugins/obs/");
}

void TestUpdater::everything_skipped_hands_off_no_component()
{
    updater::Graph graph = test::graph_of({"a 1.0 | 2.0", "b 1.0 | 2.0"});
    updater::resolve(graph);
    // The second argument is the program the host returns to once it has finished.
    QJsonObject handoff = updater::make_updater_manifest(graph, "/opt/lumawell/lumawell");
    QCOMPARE(handoff["returnTo"].toString(), "/opt/lumawell/lumawell");
    QCOMPARE(handoff["returnToName"].toString(), "Lumawell");
    QCOMPARE(handoff["components"].toArray().size(), 2);
    const QJsonObject first = handoff["components"][0].toObject();
    QCOMPARE(first["name"].toString(), "A");
    QCOMPARE(first["baseUrl"].toString(), "https://updates.invalid/a/");
    // The steps handed off are exactly those of the chosen entry for method m, not a rewritten
    // copy.
    QCOMPARE(first["steps"].toArray(), graph[0].chosen_entry()->methods.value("m"));

    // has_updates is true while any chosen component is not skipped.
    QVERIFY(updater::has_updates(graph));
    graph[0].skip = graph[1].skip = true;
    // Nothing left to install: the window's acceptance does not hand off at all, but the
    // manifest itself stays well-formed.
    QVERIFY(!updater::has_updates(graph));
    handoff = updater::make_updater_manifest(graph, "/x");
    QVERIFY(handoff["components"].isArray());
    QVERIFY(handoff["components"].toArray().isEmpty());
}

void TestUpdater::handoff_failures_data()
{
    // Tests run as root, which ignores permission bits: a regular file stands where a folder
    // is needed instead.
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("warning");
    // blocked names the path turned into a regular file so that making a folder there fails: cache
    // blocks the hand-off folder cache/updates, data blocks the data folder.
    QTest::newRow("hand-off folder") << "cache" << "updater: failed to create manifest file: ";
    // An empty value writes nothing at all, so the host executable is missing and copying it is
    // the first step to fail.
    QTest::newRow("no update host") << "" << "updater: failed to copy %1/install/lumawell-updatehost to ";
    QTest::newRow("data folder") << "data" << "updater: failed to create %1/data/update.json: ";
}

void TestUpdater::handoff_failures()
{
    QFETCH(QString, blocked);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("install");
    // The host is written only when a folder is blocked, so those rows fail later than the copy.
    if (!blocked.isEmpty()) {
        write_all(dir.filePath("install/lumawell-updatehost"), "#!/bin/sh\n");
        write_all(dir.filePath(blocked), "a file where a folder should be");
    }
    updater::Graph graph = test::graph_of({"a 1.0 | 2.0"});
    updater::resolve(graph);
    test::LogCapture log;
    // HandoffPaths holds the install folder, the data folder, the folder for the hand-off and the
    // program to return to, in that order.
    const updater::HandoffPaths paths{dir.filePath("install"), dir.filePath("data"), dir.filePath("cache/updates"), "/x"};
    // install_updates returns 1 here on failure, and 0 on success in the next test; each failure
    // logs exactly one warning.
    QCOMPARE(updater::install_updates(graph, paths), 1);
    QCOMPARE(log.lines.size(), 1);
    // %1 stands for the temporary folder, known only at run time.
    const QString expected = warning.contains("%1") ? warning.arg(dir.path()) : warning;
    // The warning must go on past the fixed text, carrying the reason the operation failed.
    QVERIFY2(log.lines[0].startsWith(expected) && log.lines[0].size() > expected.size(), qPrintable(log.lines[0]));
    // Whatever fails, no update.json is left behind, so the next start does not take it for a
    // finished hand-off.
    QVERIFY(!QFileInfo(dir.filePath("data/update.json")).isFile());
}

void TestUpdater::handoff_starts_the_host_and_next_start_cleans_up()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("install");
    QDir(dir.path()).mkpath("data");
    // A stand-in host that leaves its argument where the test can see it.
    const QString host = dir.filePath("install/lumawell-updatehost");
    // The script writes its first argument to data/started, so the test can read what the host was
    // given.
    write_all(host, "#!/bin/sh\necho \"$1\" > " + dir.filePath("data/started").toUtf8() + "\n");
    // Without the owner's execute bit the copy could not be started.
    QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    updater::Graph graph = test::graph_of({"a 1.0 | 2.0"});
    updater::resolve(graph);

    test::LogCapture log(QtInfoMsg);
    const updater::HandoffPaths paths{dir.filePath("install"), dir.filePath("data"), dir.filePath("cache"),
                                      "/opt/lumawell/lumawell"};
    // Success returns 0 and leaves update.json in the data folder, listing what the next start
    // must remove.
    QCOMPARE(updater::install_updates(graph, paths), 0);
    const QJsonArray cleanup =
        QJsonDocument::fromJson(read_all(dir.filePath("data/update.json")))["cleanupFiles"].toArray();
    // The hand-off, the signed manifest and its signature, the host's copy, the folder.
    QCOMPARE(cleanup.size(), 5);
    // The hand-off manifest comes first, the host's copy fourth and the per-run folder last.
    const QString manifest = cleanup[0].toString(), copy = cleanup[3].toString(), folder = cleanup[4].toString();
    // The signed manifest is saved inside the per-run folder under the component id.
    QCOMPARE(cleanup[1].toString(), folder + "/a.manifest.json");
    // The per-run folder is made directly in the hand-off folder given in HandoffPaths.
    QCOMPARE(QFileInfo(folder).path(), dir.filePath("cache"));
    QVERIFY(QFileInfo(folder).fileName().startsWith("lumaupdate-"));
    // Only this user may enter it (user bits, nothing for group or others).
    QCOMPARE(int(QFile::permissions(folder) & 0x0777), 0x0700);
    // The host's copy gets a name ending in six hex digits, and the hand-off manifest sits beside
    // it with .json appended.
    QVERIFY(QFileInfo(copy).fileName().contains(QRegularExpression("^lumaupdate\\.[0-9a-f]{6}$")));
    QCOMPARE(manifest, copy + ".json");
    // The copy keeps the execute bit, or the host could not be started from it.
    QVERIFY(QFileInfo(copy).isExecutable());
    // The manifest on disk matches make_updater_manifest for the same graph and return path.
    QCOMPARE(QJsonDocument::fromJson(read_all(manifest)).object(),
             updater::make_updater_manifest(graph, "/opt/lumawell/lumawell"));
    // update.json, which lists the files to clean up, is written before the host is started.
    QCOMPARE(log.take(), QStringList({
        "updater: written manifest to " + manifest,
        "updater: copied " + host + " to " + copy,
        "updater: written data to " + dir.filePath("data/update.json"),
        "updater: started " + copy,
    }));
    // The host runs on its own; the test waits until it has written its argument, which must be
    // the hand-off manifest's path.
    QTRY_COMPARE(read_all(dir.filePath("data/started")), manifest.toUtf8() + "\n");

    // The stand-in host left no result, as a host that was stopped would not.
    QVERIFY(!updater::clean_up_handoff(dir.filePath("data")).isEmpty());
    // Each listed file, the folder and update.json itself are gone, each with its own log line;
    // removeOne drops those lines so only the result warning is left to compare.
    for (const QString& path : {manifest, cleanup[1].toString(), cleanup[2].toString(), copy, folder,
                                dir.filePath("data/update.json")}) {
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(log.lines.removeOne("updater: cleaned up " + path));
    }
    QCOMPARE(log.take(), QStringList{"updater: the update host left no result: it was stopped before it finished"});
    // A second cleanup finds no update.json, does nothing, logs nothing and returns an empty
    // string.
    QVERIFY(updater::clean_up_handoff(dir.filePath("data")).isEmpty());
    QVERIFY(log.lines.isEmpty());
}

void TestUpdater::check_fetches_every_manifest()
{
    test::HttpServer server;
    test::Signer signer;
    // The program's entry offers method linux-x86_64, matching the fragment of its update address
    // below.
    QJsonObject entry = test::manifest_entry("1.0", "linux-x86_64");
    entry.insert("provides", QJsonObject{{"io.ostrand.lumawell", "1.0"}});
    // The program's manifest names no key; it is checked against program_keys set on the manager
    // below.
    signer.publish(server, "/app/manifest.json", manifest({entry}));
    QJsonObject plugin_entry = test::manifest_entry("2.0");
    plugin_entry.insert("requires", QJsonObject{{"io.ostrand.lumawell", "0.9"}});
    // A plugin's manifest must name its maker's key, so the plugin and the broken one are
    // published through signed_by.
    signer.publish(server, "/p/manifest.json", signed_by(signer, manifest({plugin_entry})));
    signer.publish(server, "/broken/manifest.json", signed_by(signer, {{"formatVersion", 2}}));

    QTemporaryDir dir;
    pluginhost::set_app_paths_for_testing(dir.path(), dir.path());
    pluginhost::PluginList plugins;
    const auto add = [&](const QString& id, const QString& version, const QString& url) {
        auto plugin = std::make_unique<pluginhost::Plugin>(id, dir.filePath(id));
        engine::PluginInfo info;
        info.id = info.name = id;
        info.version = QVersionNumber::fromString(version);
        info.update_url = url;
        plugin->accept(std::move(info), {});
        plugins.add(std::move(plugin));
    };
    // Six components: the program, a good plugin, one whose manifest has an unsupported format,
    // one the server does not serve, one on plain http and one without an update address.
    add("io.ostrand.lumawell", "0.9.4", server.url("/app/manifest.json#linux-x86_64"));
    add("p", "1.0", server.url("/p/manifest.json"));
    add("broken", "1.0", server.url("/broken/manifest.json"));
    add("missing", "1.0", server.url("/missing/manifest.json"));
    add("plain", "1.0", "http://updates.invalid/manifest.json");
    add("none", "1.0", "");
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    updater::UpdateManager manager(plugins, settings);
    // The keys the program's own manifest must be signed with; here the same signer signs every
    // manifest.
    manager.program_keys = {signer.public_key()};
    QSignalSpy changed(&manager, &updater::UpdateManager::state_changed);

    test::LogCapture log(QtInfoMsg);
    manager.check(updater::UpdateManager::checking_in_background);
    // check sets the requested state at once; the fetches run after it returns.
    QCOMPARE(manager.state(), updater::UpdateManager::checking_in_background);
    QTRY_COMPARE(manager.state(), updater::UpdateManager::updates_available);
    // state_changed fires twice: into checking and then out to updates_available.
    QCOMPARE(changed.size(), 2);
    // Only the program and p have usable manifests; the other four leave no node in the graph.
    QCOMPARE(test::describe(manager.graph()), "io.ostrand.lumawell:1.0:0 p:2.0:0");
    QVERIFY(manager.has_updates());
    // Each manifest that may be fetched, and its signature.
    QCOMPARE(server.requests.size(), 8);
    // Every request carries a user agent starting with the installed program's version, 0.9.4.
    for (const auto& request : server.requests)
        QVERIFY(request.user_agent.startsWith("Lumawell/0.9.4 ("));
    for (const QString& line : {
             "io.ostrand.lumawell updater: fetching manifest from " + server.url("/app/manifest.json#linux-x86_64"),
             QString("broken updater: failed to validate manifest: formatVersion 2 is not supported"),
             QString("plain updater: refusing to fetch manifest from http://updates.invalid/manifest.json: only https is allowed"),
         })
        QVERIFY2(log.lines.contains(line), qPrintable(log.lines.join('\n')));
    // The refusal text for the missing manifest comes from Qt, so only its prefix is matched.
    QVERIFY(log.lines.filter(QRegularExpression("^missing updater: failed to fetch manifest: .+")).size() == 1);
    // The reasons, in words the window can show.
    QStringList failures = manager.failures();
    // Fetches finish in any order, so the reasons are sorted before comparing; none, having no
    // address, adds no failure.
    failures.sort();
    QCOMPARE(failures.size(), 3);
    QCOMPARE(failures[0], "broken: The manifest is not valid: formatVersion 2 is not supported");
    QVERIFY2(failures[1].startsWith("missing: Could not get the manifest: "), qPrintable(failures[1]));
    QCOMPARE(failures[2], "plain: http://updates.invalid/manifest.json: only https addresses are allowed");
}

void TestUpdater::only_signed_fresh_manifests_are_trusted_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QString>("reason"); // empty: accepted
    // One id is the program's own, checked against the build's keys; the other is a plugin,
    // checked against the key its manifest names or that was pinned for it.
    const QString program = pluginhost::host_plugin_id, plugin = "io.example.p";
    QTest::newRow("valid") << program << "" << "";
    QTest::newRow("valid plugin") << plugin << "" << "";
    QTest::newRow("signature missing") << program << "unsigned" << "The manifest is not signed";
    QTest::newRow("wrong key") << program << "other key" << "The manifest is not signed by a trusted key";
    QTest::newRow("one byte changed") << program << "changed" << "The manifest is not signed by a trusted key";
    QTest::newRow("signature not base64") << program << "garbled" << "The manifest is not signed by a trusted key";
    // Expired ten minutes ago is refused, but two minutes ago is accepted, so the allowed clock
    // skew lies between two and ten minutes.
    QTest::newRow("expired") << program << "expired" << "The manifest expired on ";
    QTest::newRow("expired within the clock skew") << program << "just expired" << "";
    QTest::newRow("no expiry") << program << "no expiry" << "The manifest has no expiry time";
    QTest::newRow("no sequence") << program << "no sequence" << "The manifest has no sequence number";
    // Settings already hold sequence 5 for the id: 4 is refused as a replay while 5 again is
    // accepted.
    QTest::newRow("replayed older sequence") << program << "older" << "The manifest is older than one already accepted (sequence 4, not 5 or later)";
    QTest::newRow("same sequence again") << program << "same" << "";
    QTest::newRow("no compiled key") << program << "no keys" << "The manifest cannot be checked: this build holds no update key";
    // A plugin pinned to one key is refused when another key signs, even though its manifest names
    // that signer's key.
    QTest::newRow("plugin signed by another than its pinned key") << plugin << "pinned other" << "The manifest is not signed by a trusted key";
    QTest::newRow("plugin naming no key") << plugin << "no named key" << "The manifest names no key of its maker (publicKey)";
    // Signed by other while naming signer's key: the named key must be the one that signed.
    QTest::newRow("plugin naming the key of another signer") << plugin << "other key" << "The manifest is not signed by a trusted key";
}

void TestUpdater::only_signed_fresh_manifests_are_trusted()
{
    QFETCH(QString, id);
    QFETCH(QString, case_);
    QFETCH(QString, reason);
    test::Signer signer, other;
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    // Every row starts with sequence 5 already accepted for this id.
    updater::note_sequence(settings, id, 5);
    QJsonObject document = signed_by(signer, manifest({test::manifest_entry("2.0")}));
    document["sequence"] = case_ == "older" ? 4 : 5;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (case_ == "expired" || case_ == "just expired")
        document["expires"] = now.addSecs(case_ == "expired" ? -600 : -120).toString(Qt::ISODateWithMs);
    if (case_ == "no named key")
        document.remove("publicKey");
    // The body signed is the published form of the document; the two rows that strip a field from
    // it sign the stripped body, so only the missing field can explain the refusal.
    QByteArray body = test::Signer::published(document);
    if (case_ == "no expiry" || case_ == "no sequence") {
        QJsonObject stripped = QJsonDocument::fromJson(body).object();
        stripped.remove(case_ == "no expiry" ? "expires" : "sequence");
        body = QJsonDocument(stripped).toJson();
    }
    // Signing comes after the stripping above but before the edits below, which alter the
    // signature or the body afterwards.
    QByteArray signature = (case_ == "other key" ? other : signer).sign(body);
    if (case_ == "unsigned")
        signature.clear();
    if (case_ == "garbled")
        signature = "not base64 at all!";
    // The body is changed after signing, so the signature no longer matches it.
    if (case_ == "changed")
        body.replace("2.0", "2.1");
    if (case_ == "pinned other")
        updater::pin_key(settings, id, other.public_key());
    const QList<updater::PublicKey> program_keys = case_ == "no keys" ? QList<updater::PublicKey>{}
                                                                      : QList<updater::PublicKey>{signer.public_key()};
    updater::ComponentRecord record;
    record.id = id;
    record.current_version = QVersionNumber(1, 0);
    test::LogCapture log(QtInfoMsg);
    QString why;
    const bool accepted = updater::accept_manifest(record, body, signature, program_keys, settings, why);
    // why is empty exactly when the manifest is accepted, and a refusal's reason must begin with
    // the row's text.
    QVERIFY2((reason.isEmpty() ? why.isEmpty() : why.startsWith(reason)) && accepted == reason.isEmpty(), qPrintable(why));
    // One entry is read when accepted, none otherwise, so a refused manifest leaves the record
    // empty.
    QCOMPARE(record.manifest.entries.size(), size_t(accepted));
    // The exact signed bytes are kept only on acceptance, so they can be saved with the hand-off
    // later.
    QCOMPARE(record.signed_manifest, accepted ? body : QByteArray());
    // What was accepted is remembered: its sequence, and the key of an installed plugin.
    QCOMPARE(updater::last_sequence(settings, id), accepted ? qint64(document["sequence"].toInt()) : 5);
    // The pinned other row is left out because its pin was set before the call and would show
    // regardless.
    if (id == "io.example.p" && case_ != "pinned other")
        QCOMPARE(updater::pinned_key(settings, id), accepted ? signer.public_key() : updater::PublicKey());
}

void TestUpdater::the_signing_script_signs_what_the_program_checks()
{
    QTemporaryDir dir;
    const QString key = dir.filePath("maker.pem"), manifest_path = dir.filePath("manifest.json");
    // Makes an Ed25519 private key with the openssl tool, which must be on PATH.
    QCOMPARE(QProcess::execute("openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}), 0);
    QProcess public_half;
    public_half.start("openssl", {"pkey", "-in", key, "-pubout", "-outform", "DER"});
    QVERIFY(public_half.waitForFinished(30000));
    // The DER SubjectPublicKeyInfo of an Ed25519 key ends with the 32 raw key bytes, which
    // right(32) takes.
    const updater::PublicKey public_key = public_half.readAllStandardOutput().right(32);
    const QByteArray body = test::Signer::published(manifest({test::manifest_entry("2.0")}));
    write_all(manifest_path, body);
    // The script writes its signature beside the file with .sig appended.
    QCOMPARE(QProcess::execute(SOURCE_DIR "/scripts/sign-manifest", {key, manifest_path}), 0);
    QVERIFY(updater::verify_signature(body, read_all(manifest_path + ".sig"), public_key));
    // A single byte added after the body breaks verification, so the signature covers the exact
    // bytes.
    QVERIFY(!updater::verify_signature(body + " ", read_all(manifest_path + ".sig"), public_key));
}

void TestUpdater::every_hop_follows_the_address_policy_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("failure"); // how the reason starts
    // A redirect to another path on the same server is followed, and an empty failure means the
    // manifest loads.
    QTest::newRow("to this machine") << "/real/manifest.json" << QString();
    QTest::newRow("to plain http elsewhere") << "http://updates.invalid/manifest.json"
        << "a: Could not get the manifest: redirect to http://updates.invalid/manifest.json: only https addresses are allowed";
    // Qt itself refuses this one, before the policy is asked.
    QTest::newRow("to a local file") << "file:///etc/passwd" << "a: Could not get the manifest: ";
}

void TestUpdater::every_hop_follows_the_address_policy()
{
    QFETCH(QString, location);
    QFETCH(QString, failure);
    test::HttpServer server;
    test::Signer signer;
    // publish returns the body it serves, which is signed again for the old address below.
    const QByteArray body = signer.publish(server, "/real/manifest.json", signed_by(signer, manifest({test::manifest_entry("1.0")})));
    // The signature is served at the address being redirected from, so only the manifest itself is
    // redirected.
    server.serve("/moved/manifest.json.sig", signer.sign(body));
    // A location starting with a slash becomes a full address on this server; the others are used
    // as they are.
    server.redirect("/moved/manifest.json", location.startsWith('/') ? server.url(location.toUtf8()) : location);
    updater::ComponentRecord record;
    record.id = "a";
    record.current_version = QVersionNumber(0, 1);
    record.manifest_url = server.url("/moved/manifest.json");
    QTemporaryDir dir;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    updater::UpdateLoader loader({record}, {}, settings);
    QSignalSpy finished(&loader, &updater::UpdateLoader::finished);
    test::LogCapture log;
    loader.start();
    QTRY_COMPARE(finished.size(), 1);
    // One failure and no loaded record, or no failure and one record: the two counts mirror each
    // other.
    QCOMPARE(loader.failures().size(), int(!failure.isEmpty()));
    if (!failure.isEmpty())
        QVERIFY2(loader.failures()[0].startsWith(failure), qPrintable(loader.failures()[0]));
    QCOMPARE(loader.take_loaded().size(), size_t(failure.isEmpty()));
}

void TestUpdater::change_logs_follow_the_address_policy()
{
    updater::UpdateChangelogs changelogs;
    QSignalSpy loaded(&changelogs, &updater::UpdateChangelogs::text_loaded);
    test::LogCapture log;
    // Neither address is https, so each fails under the policy, and text_loaded still fires for
    // it.
    for (const QUrl& url : {QUrl("file:///etc/passwd"), QUrl("http://updates.invalid/changes.txt")}) {
        changelogs.fetch("a", url);
        // The failure may arrive after fetch returns, so the status is polled.
        QTRY_COMPARE(changelogs.status(url), updater::UpdateChangelogs::Status::failed);
    }
    QCOMPARE(loaded.size(), 2);
    QCOMPARE(log.take(), QStringList({
        "a updater: failed to fetch changelog: file:///etc/passwd: only https addresses are allowed",
        "a updater: failed to fetch changelog: http://updates.invalid/changes.txt: only https addresses are allowed",
    }));
}

namespace {

// Shared setup for the plugin install tests: a server, a temporary folder used for both app paths,
// one installed plugin io.example.p at 1.0 whose update address is on this server, and an
// UpdateManager over them. Members are destroyed in reverse order, so the manager goes before the
// settings and plugin list it was given.
struct InstallRig {
    test::HttpServer server;
    QTemporaryDir dir;
    pluginhost::PluginList plugins;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<updater::UpdateManager> manager;

    InstallRig()
    {
        pluginhost::set_app_paths_for_testing(dir.path(), dir.path());
        // Plugins live under plugins/ in the temporary folder, which the new record's base_path is
        // later compared with.
        QDir(dir.path()).mkpath("plugins");
        auto plugin = std::make_unique<pluginhost::Plugin>("io.example.p", dir.filePath("plugins/io.example.p"));
        engine::PluginInfo info;
        info.id = "io.example.p";
        info.name = "Old name";
        info.version = QVersionNumber(1, 0);
        info.update_url = server.url("/old/manifest.json");
        plugin->accept(std::move(info), {});
        plugins.add(std::move(plugin));
        // settings and manager are created in the constructor body, after the app paths are set
        // and the plugin added, hence the unique_ptrs.
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        manager = std::make_unique<updater::UpdateManager>(plugins, *settings);
    }
};

} // namespace

void TestUpdater::plugin_install_replaces_an_installed_record()
{
    InstallRig rig;
    QJsonObject plugin_manifest = manifest({test::manifest_entry("2.0")});
    plugin_manifest.insert("id", "io.example.p");
    plugin_manifest.insert("displayName", "Example");
    // The icon address is relative and resolves against the manifest's folder, giving
    // /new/icon.png.
    plugin_manifest.insert("iconUrl", "icon.png");
    test::Signer signer;
    signer.publish(rig.server, "/new/plugin.json", signed_by(signer, plugin_manifest));
    // A 4 × 4 red PNG, so the loaded icon can be checked by one pixel's colour.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    rig.server.serve("/new/icon.png", png);

    test::LogCapture log(QtInfoMsg);
    // install_plugin moves to checking_shown at once, and a second call while busy is ignored: no
    // request for it appears in the list below.
    rig.manager->install_plugin(rig.server.url("/new/plugin.json").toUtf8());
    QCOMPARE(rig.manager->state(), updater::UpdateManager::checking_shown);
    rig.manager->install_plugin("https://ignored.invalid/while-busy.json");
    QTRY_COMPARE(rig.manager->state(), updater::UpdateManager::updates_available);
    QCOMPARE(test::describe(rig.manager->graph()), "io.example.p:2.0:0");
    const updater::ComponentRecord& record = rig.manager->graph()[0].record;
    QCOMPARE(record.name, "Example");
    // The new record takes over the installed plugin's folder.
    QCOMPARE(record.base_path, rig.dir.filePath("plugins/io.example.p"));
    // current_version is null, so the plugin is offered as an install although one with this id is
    // already present.
    QVERIFY(record.current_version.isNull());
    QCOMPARE(record.icon.pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::red));
    QStringList paths;
    for (const auto& request : rig.server.requests)
        paths << request.path;
    // Each fetch of the manifest comes with its signature.
    QCOMPARE(paths.removeAll("/new/plugin.json.sig"), 2);
    // What is left is the manifest, the icon and the manifest again, in that order.
    QCOMPARE(paths, QStringList({"/new/plugin.json", "/new/icon.png", "/new/plugin.json"}));
    // The record keeps the key that signed its manifest, ready to be pinned when installed.
    QCOMPARE(record.signing_key, signer.public_key());
    QVERIFY(log.lines.contains("plugin installer: fetching manifest from " + rig.server.url("/new/plugin.json")));
    QVERIFY(log.lines.contains("io.example.p installer: fetching icon from " + rig.server.url("/new/icon.png")));
}

void TestUpdater::an_icon_follows_the_address_policy()
{
    InstallRig rig;
    QJsonObject plugin_manifest = manifest({test::manifest_entry("2.0")});
    plugin_manifest.insert("id", "io.example.p");
    plugin_manifest.insert("displayName", "Example");
    // A file address for the icon is refused by the same https policy.
    plugin_manifest.insert("iconUrl", "file:///etc/hostname");
    test::Signer signer;
    signer.publish(rig.server, "/new/plugin.json", signed_by(signer, plugin_manifest));
    test::LogCapture log;
    rig.manager->install_plugin(rig.server.url("/new/plugin.json").toUtf8());
    QTRY_COMPARE(rig.manager->state(), updater::UpdateManager::updates_available);
    // A refused icon does not stop the install; the record simply has none.
    QVERIFY(rig.manager->graph()[0].record.icon.isNull());
    // The refusal is the only line logged.
    QCOMPARE(log.take(), QStringList{"io.example.p installer: could not get icon from file:///etc/hostname: "
                                     "only https addresses are allowed"});
}

void TestUpdater::a_new_plugin_keeps_the_key_it_was_installed_with()
{
    InstallRig rig;
    test::Signer maker, impostor;
    QJsonObject plugin_manifest = manifest({test::manifest_entry("2.0")});
    plugin_manifest.insert("id", "io.example.n");
    plugin_manifest.insert("displayName", "New");
    // The maker's manifest names the maker's key and is signed with it.
    maker.publish(rig.server, "/n/plugin.json", signed_by(maker, plugin_manifest));
    rig.manager->install_plugin(rig.server.url("/n/plugin.json").toUtf8());
    QTRY_COMPARE(rig.manager->state(), updater::UpdateManager::updates_available);
    // The confirmation shows whose key will be pinned.
    {
        // The app paths point at the shipped folder so the window's English texts load, and texts
        // is kept alive for the rest of the block.
        pluginhost::set_app_paths_for_testing(SHIPPED_DIR, rig.dir.path());
        const auto texts = pluginhost::make_host_plugin({}, {});
        updater::UpdateWindowViewModel model(nullptr, *rig.manager);
        // The caption shows the fingerprint of the key that will be pinned.
        QCOMPARE(model.caption(0), "New 2.0 will be installed. Its maker signs it with the key "
                     + updater::fingerprint(maker.public_key()) + "; every later update must be signed with the same key.");
        // A fingerprint is four groups of four lowercase hex digits separated by spaces.
        QVERIFY(updater::fingerprint(maker.public_key()).contains(QRegularExpression("^([0-9a-f]{4} ){3}[0-9a-f]{4}$")));
        lplugin_set_handle(nullptr);
        // The app paths go back to the rig's folder for the install below.
        pluginhost::set_app_paths_for_testing(rig.dir.path(), rig.dir.path());
    }
    // Nothing is pinned until the user installs it; then the key that signed it is.
    QVERIFY(updater::pinned_key(*rig.settings, "io.example.n").isEmpty());
    QDir(rig.dir.path()).mkpath("install");
    QDir(rig.dir.path()).mkpath("data");
    const QString host = rig.dir.filePath("install/lumawell-updatehost");
    write_all(host, "#!/bin/sh\n");
    // The host is an executable script that does nothing, enough for install_updates to succeed.
    QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    rig.manager->handoff_paths = {rig.dir.filePath("install"), rig.dir.filePath("data"), rig.dir.filePath("cache"), "/x"};
    // Installing pins the maker's key.
    QVERIFY(rig.manager->install_updates());
    QCOMPARE(updater::pinned_key(*rig.settings, "io.example.n"), maker.public_key());

    // Another key cannot take the plugin over later, whatever its manifest names.
    impostor.publish(rig.server, "/n/plugin.json", signed_by(impostor, plugin_manifest));
    test::LogCapture log;
    rig.manager->install_plugin(rig.server.url("/n/plugin.json").toUtf8());
    // The check ends in idle rather than updates_available.
    QTRY_COMPARE(rig.manager->state(), updater::UpdateManager::idle);
    // The failure is worded with the plugin's display name, New.
    QVERIFY2(rig.manager->failures().contains("New: The manifest is not signed by a trusted key"),
             qPrintable(rig.manager->failures().join('\n')));
}

void TestUpdater::plugin_install_failures_return_to_idle_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("warning");
    // An empty body means the path is dropped, so the fetch fails; %1 becomes the address.
    QTest::newRow("unreachable") << QByteArray() << "plugin installer: could not get manifest from %1: ";
    // "plain" is a marker: the test fetches from a plain http address instead, so nothing is
    // served from it.
    QTest::newRow("plain http elsewhere") << QByteArray("plain")
        << "plugin installer: refusing to fetch manifest from http://plugins.invalid/plugin.json: only https is allowed";
    QTest::newRow("not json") << QByteArray("[") << "plugin installer: failed to parse manifest: ";
    QTest::newRow("no format") << QByteArray("{}") << "plugin installer: failed to validate manifest: formatVersion is missing";
    QTest::newRow("format 3") << QByteArray("{\"formatVersion\":3}")
                              << "plugin installer: failed to validate manifest: formatVersion 3 is not supported";
    QTest::newRow("no id") << QByteArray("{\"formatVersion\":1,\"displayName\":\"x\"}")
                           << "plugin installer: failed to validate manifest: id is missing";
    QTest::newRow("no name") << QByteArray("{\"formatVersion\":1,\"id\":\"x\"}")
                             << "plugin installer: failed to validate manifest: displayName is missing";
    // An id is used as a folder name, so one that climbs out with ".." is refused as not a
    // reverse-domain name.
    QTest::newRow("id climbing out") << QByteArray("{\"formatVersion\":1,\"id\":\"../../../../.config/autostart\",\"displayName\":\"x\"}")
        << "plugin installer: failed to validate manifest: id \"../../../../.config/autostart\" is not a reverse-domain name";
    QTest::newRow("empty id") << QByteArray("{\"formatVersion\":1,\"id\":\"\",\"displayName\":\"x\"}")
                              << "plugin installer: failed to validate manifest: id \"\" is not a reverse-domain name";
    const QByteArray valid = "{\"formatVersion\":1,\"id\":\"io.example.x\",\"displayName\":\"x\"}";
    // These three rows share one body; the test tells them apart by the row tag and serves or
    // signs differently.
    QTest::newRow("unsigned") << valid << "plugin installer: refusing manifest: The manifest is not signed";
    QTest::newRow("signed by another key") << valid << "plugin installer: refusing manifest: The manifest is not signed by a trusted key";
    QTest::newRow("naming no key") << valid << "plugin installer: refusing manifest: The manifest names no key of its maker (publicKey)";
    // A single word with no dots is not a reverse-domain name either.
    QTest::newRow("id without a domain") << QByteArray("{\"formatVersion\":1,\"id\":\"plugin\",\"displayName\":\"x\"}")
                                         << "plugin installer: failed to validate manifest: id \"plugin\" is not a reverse-domain name";
}

void TestUpdater::plugin_install_failures_return_to_idle()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, warning);
    InstallRig rig;
    // A manifest names its maker's key and is signed with it, unless the row is about that.
    const QString row = QTest::currentDataTag();
    test::Signer signer, other;
    // Only JSON objects get a publicKey; the empty, "plain" and "[" bodies stay as they are.
    if (QJsonDocument::fromJson(body).isObject()) {
        QJsonObject object = QJsonDocument::fromJson(body).object();
        if (row != "naming no key")
            object.insert("publicKey", QString::fromLatin1(signer.public_key().toBase64()));
        // The object is written out again with indentation, and the signature below is made over
        // these new bytes.
        body = QJsonDocument(object).toJson();
    }
    if (body.isEmpty())
        rig.server.drop("/plugin.json");
    else
        rig.server.serve("/plugin.json", body);
    // The unsigned row serves no .sig at all; another row signs with other, a key the manifest
    // does not name.
    if (row != "unsigned")
        rig.server.serve("/plugin.json.sig", (row == "signed by another key" ? other : signer).sign(body));
    QSignalSpy errored(rig.manager.get(), &updater::UpdateManager::install_plugin_errored);
    QSignalSpy changed(rig.manager.get(), &updater::UpdateManager::state_changed);
    test::LogCapture log;
    // For the "plain" row the address is plain http, refused before any request.
    const QString url = body == "plain" ? "http://plugins.invalid/plugin.json" : rig.server.url("/plugin.json");
    rig.manager->install_plugin(url.toUtf8());
    // install_plugin_errored fires exactly once for every failure.
    QTRY_COMPARE(errored.size(), 1);
    QCOMPARE(rig.manager->state(), updater::UpdateManager::idle);
    // Two state changes: into checking_shown and back to idle.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(log.lines.size(), 1);
    // %1 becomes the fetched address where the warning contains it.
    QVERIFY2(log.lines[0].startsWith(warning.arg(url)), qPrintable(log.lines[0]));
    // The reason is kept for the window.
    QCOMPARE(rig.manager->failures().size(), 1);
    // The one failure kept for the window is never empty.
    QVERIFY(!rig.manager->failures()[0].isEmpty());
}

void TestUpdater::a_read_only_installation_keeps_its_own_plugins_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("failure");
    // A plugin already under the read-only install folder is refused; a new id is installed
    // elsewhere.
    QTest::newRow("one it comes with") << "io.example.bundled"
                                       << "io.example.bundled comes with this installation and is updated with it, not on its own";
    QTest::newRow("a new one") << "io.example.new" << QString();
}

void TestUpdater::a_read_only_installation_keeps_its_own_plugins()
{
    QFETCH(QString, id);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString install = dir.filePath("install");
    // A 64 KiB tmpfs at the install folder can be made read-only below.
    test::TmpfsMount disk(install, "64k");
    if (!disk.mounted())
        QSKIP("a tmpfs cannot be mounted here (the tests run as root in CI)");
    // The bundled plugin's folder is created before the mount is made read-only.
    QVERIFY(QDir().mkpath(install + "/plugins/io.example.bundled"));
    QVERIFY(disk.make_read_only());
    // The data folder is separate from the read-only install folder.
    pluginhost::set_app_paths_for_testing(install, dir.filePath("data"));
    test::HttpServer server;
    test::Signer signer;
    QJsonObject plugin_manifest = manifest({test::manifest_entry("2.0")});
    plugin_manifest.insert("id", id);
    plugin_manifest.insert("displayName", "Example");
    signer.publish(server, "/plugin.json", signed_by(signer, plugin_manifest));
    pluginhost::PluginList plugins;
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    updater::UpdateManager manager(plugins, settings);
    QSignalSpy errored(&manager, &updater::UpdateManager::install_plugin_errored);
    test::LogCapture log;
    manager.install_plugin(server.url("/plugin.json").toUtf8());
    // Wait until the install leaves checking_shown, whichever way it ends.
    QTRY_VERIFY(manager.state() != updater::UpdateManager::checking_shown);
    // The app paths are reset before the checks, so a failing check does not leave them set for
    // later tests.
    pluginhost::set_app_paths_for_testing({}, {});
    if (failure.isEmpty()) {
        QCOMPARE(manager.state(), updater::UpdateManager::updates_available);
        // A new plugin goes under the data folder's plugins, since the install folder is
        // read-only.
        QCOMPARE(manager.graph()[0].record.base_path, dir.filePath("data/plugins/") + id);
    } else {
        QCOMPARE(errored.size(), 1);
        QCOMPARE(manager.failures(), QStringList{failure});
    }
}

void TestUpdater::the_window_says_why_nothing_was_offered_data()
{
    // A plugin's manifest to install ("install:"), or the update address of an installed one
    // checked from the menu ("check:"); what the server at /m.json answers; how what the
    // window says begins. "<closed>" is an address on a port nothing listens on, "<server>" the test server.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("seen");
    // Both prefixes are the dialog title followed by its text; check failures then name the
    // plugin, P.
    const QString not_installed = "Install Plugin: The plugin was not installed.\n\n";
    const QString check_failed = "Update check failed: Lumawell could not check for updates.\n\nP: ";
    // A bare word is not an https address, so it is refused before any request.
    QTest::newRow("install a bare word") << "install:my-plugin" << QByteArray()
                                         << not_installed + "my-plugin: only https addresses are allowed";
    QTest::newRow("install from plain http") << "install:http://plugins.invalid/plugin.json" << QByteArray()
                                             << not_installed + "http://plugins.invalid/plugin.json: only https addresses are allowed";
    QTest::newRow("install from a refusing server") << "install:<closed>" << QByteArray()
                                                    << not_installed + "Could not get the manifest: Connection refused";
    // An empty object names no key, and that is reported first.
    QTest::newRow("install an unsigned manifest") << "install:<server>" << QByteArray("{}")
                                                  << not_installed + "The manifest names no key of its maker";
    QTest::newRow("check a refusing server") << "check:<closed>" << QByteArray()
                                             << check_failed + "Could not get the manifest: Connection refused";
    // Only the prefix is compared for this row; the reason after it is not pinned down here.
    QTest::newRow("check an unsigned manifest") << "check:<server>" << QByteArray("{\"formatVersion\":2}")
                                                << check_failed;
    QTest::newRow("check plain http") << "check:http://updates.invalid/m.json" << QByteArray()
                                      << check_failed + "http://updates.invalid/m.json: only https addresses are allowed";
}

void TestUpdater::the_window_says_why_nothing_was_offered()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, body);
    QFETCH(QString, seen);
    test::HttpServer server;
    server.serve("/m.json", body);
    // Listening and then closing leaves a port that nothing listens on, so connecting to it is
    // refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString closed_port = "127.0.0.1:" + QString::number(closed.serverPort());
    closed.close();
    // section with one index keeps everything after the first colon, colons in the address
    // included.
    QString url = action.section(':', 1);
    url.replace("<closed>", "http://" + closed_port + "/m.json").replace("<server>", server.url("/m.json"));
    seen.replace("<port>", closed_port);

    QTemporaryDir dir;
    pluginhost::set_app_paths_for_testing(SHIPPED_DIR, dir.path());
    const auto texts = pluginhost::make_host_plugin({}, {});
    pluginhost::PluginList plugins;
    // A check needs an installed plugin, P, whose update address is the row's address.
    if (action.startsWith("check:")) {
        auto plugin = std::make_unique<pluginhost::Plugin>("p", dir.filePath("p"));
        engine::PluginInfo info;
        info.id = "p";
        info.name = "P";
        info.version = QVersionNumber(1, 0);
        info.update_url = url;
        plugin->accept(std::move(info), {});
        plugins.add(std::move(plugin));
    }
    QSettings settings(dir.filePath("settings.ini"), QSettings::IniFormat);
    updater::UpdateManager updates(plugins, settings);
    engine::NodeRegistry registry;
    engine::CommandManager commands;
    widgets::MainWindowViewModel model(commands, plugins, registry, updates, settings);
    widgets::LumaMainWindow window(model);
    // Searches every top-level menu for an item whose text, mnemonic ampersand included, matches
    // exactly.
    const auto entry = [&window](const QString& text) -> QAction* {
        for (QAction* menu : window.menuBar()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                if (item->text() == text)
                    return item;
            }
        }
        return nullptr;
    };

    // Answers are used in order: for an install, first the address prompt, then the error box.
    DialogAnswers answers;
    if (action.startsWith("install:")) {
        answers.then(DialogAnswers::enter_text(url));
        answers.then(DialogAnswers::press(QMessageBox::Ok));
        entry("&Install Plugin...")->trigger();
    } else {
        answers.then(DialogAnswers::press(QMessageBox::Ok));
        entry("Check for &Updates...")->trigger();
    }
    // Waits up to 20 seconds until every queued answer has been used, that is, until the error box
    // was shown.
    QTRY_COMPARE_WITH_TIMEOUT(answers.unused(), size_t(0), 20000);
    // The reason's start: the updater words the rest (Qt's own text, a manifest's rule).
    QVERIFY2(answers.seen.last().startsWith(seen), qPrintable(answers.seen.last()));
    // After a failure the manager is back to idle.
    QCOMPARE(updates.state(), updater::UpdateManager::idle);
}

void TestUpdater::a_user_chooses_accepts_and_gets_the_update()
{
    test::HttpServer server;
    QTemporaryDir dir;
    const QString install = dir.filePath("install");
    QDir(dir.path()).mkpath("install");
    QDir(dir.path()).mkpath("data");
    // The file the update will replace, checked afterwards for its new content.
    write_all(install + "/data.txt", "old data");
    // The program the host starts again: a script that notes it ran.
    write_all(install + "/lumawell", "#!/bin/sh\necho restarted > " + dir.filePath("restarted").toUtf8() + "\n");
    QFile::setPermissions(install + "/lumawell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The real update host is copied in, so this run installs files for real.
    QVERIFY(QFile::copy(UPDATEHOST_PATH, install + "/lumawell-updatehost"));

    const QByteArray payload = "new data";
    // The step's hash and size come from the payload itself: "new data" is 8 bytes.
    const QJsonObject step{{"download", "files/data.txt"}, {"destination", "data.txt"},
                           {"sha256", QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex())},
                           {"size", payload.size()}};
    QJsonObject app_entry = test::manifest_entry("1.0");
    // The same step sits under two method names; the program's address fragment picks
    // linux-x86_64.
    app_entry["methods"] = QJsonObject{{"linux-x86_64", QJsonArray{step}}, {"win64.msi", QJsonArray{step}}};
    app_entry["descriptionUrl"] = "changes.txt";
    test::Signer signer;
    // The program's manifest names no key and is checked against program_keys set below.
    signer.publish(server, "/app/manifest.json", manifest({app_entry}));
    server.serve("/app/files/data.txt", payload);
    server.serve("/app/changes.txt", "Faster and friendlier.");
    // p offers 1.1 and needs nothing, so it is offered beside the program.
    signer.publish(server, "/p/manifest.json", signed_by(signer, manifest({test::manifest_entry("1.1")})));

    // English texts, and the components the check looks at.
    pluginhost::set_app_paths_for_testing(SHIPPED_DIR, dir.filePath("data"));
    const auto texts = pluginhost::make_host_plugin({}, {});
    pluginhost::PluginList plugins;
    const auto add = [&](const QString& id, const QString& name, const QString& url) {
        // Both plugins use the install folder as base path, where the program's step writes
        // data.txt.
        auto plugin = std::make_unique<pluginhost::Plugin>(id, install);
        engine::PluginInfo info;
        info.id = id;
        info.name = name;
        // Both start at 0.9.4, so the program's 1.0 and p's 1.1 are newer.
        info.version = QVersionNumber(0, 9, 4);
        info.update_url = url;
        plugin->accept(std::move(info), {});
        plugins.add(std::move(plugin));
    };
    add("io.ostrand.lumawell", "Lumawell", server.url("/app/manifest.json#linux-x86_64"));
    add("p", "P", server.url("/p/manifest.json"));
    QSettings settings(dir.filePath("data/settings.ini"), QSettings::IniFormat);
    updater::UpdateManager manager(plugins, settings);
    // The program to return to is the script above, which notes that it ran.
    manager.handoff_paths = {install, dir.filePath("data"), dir.filePath("cache"), install + "/lumawell"};
    manager.program_keys = {signer.public_key()};
    manager.check(updater::UpdateManager::checking_shown);
    QTRY_COMPARE(manager.state(), updater::UpdateManager::updates_available);

    // The window offers both; the user reads the change log and skips the plugin.
    std::unique_ptr<QDialog> dialog = manager.make_update_window(nullptr);
    auto* window = qobject_cast<updater::UpdateWindow*>(dialog.get());
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), "Updates");
    updater::UpdateWindowViewModel& model = window->view_model();
    QCOMPARE(model.component_count(), 2);
    QCOMPARE(model.entry_text(0), "Lumawell 1.0");
    QCOMPARE(model.caption(0), "Lumawell 1.0 will be installed.");
    QVERIFY(model.can_install());
    auto* description = window->findChild<QTextBrowser*>();
    // A placeholder shows while the change log loads; descriptionUrl resolves against /app/.
    QCOMPARE(description->toPlainText(), "Loading the list of changes...");
    QTRY_COMPARE(description->toPlainText(), "Faster and friendlier.");
    test::LogCapture log(QtInfoMsg);
    QSignalSpy list_changed(&model, &updater::UpdateWindowViewModel::component_list_changed);
    QCOMPARE(model.toggle_text(1), "Skip This Version");
    // Skipping p re-resolves the graph once, emits one list change and logs one timing line.
    model.toggle(1);
    QCOMPARE(list_changed.size(), 1);
    QCOMPARE(model.entry_text(1), "P 1.1 (skipped)");
    QCOMPARE(model.caption(1), "P 1.1 will be skipped.");
    QCOMPARE(model.toggle_text(1), "Install This Version");
    QVERIFY(log.lines.filter(QRegularExpression("^Perf updater: updated graph for 2 component\\(s\\) in \\d+ms$")).size() == 1);
    // Accepting the window saves its state in settings.
    window->accept();
    QVERIFY(settings.contains("UpdateWindow/State"));
    dialog.reset();

    // Closing records the skip; accepting hands off, and the host installs and restarts.
    manager.record_skipped_versions();
    QCOMPARE(updater::read_ignored_versions(settings), updater::IgnoredVersions({{"p", QVersionNumber(1, 1)}}));
    QVERIFY(manager.install_updates());
    // The host runs on its own, installs and then starts the program script again; this waits up
    // to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(read_all(dir.filePath("restarted")), QByteArray("restarted\n"), 20000);
    // The program's step replaced data.txt with the downloaded payload.
    QCOMPARE(read_all(install + "/data.txt"), "new data");
    // The first file listed for cleanup is the hand-off manifest; its components include only the
    // program, since p was skipped.
    const QJsonArray components = QJsonDocument::fromJson(read_all(
        QJsonDocument::fromJson(read_all(dir.filePath("data/update.json")))["cleanupFiles"][0].toString()))["components"].toArray();
    QCOMPARE(components.size(), 1);
    QCOMPARE(components[0]["name"].toString(), "Lumawell");
    QCOMPARE(components[0]["baseUrl"].toString(), server.url("/app/"));
    // The next start says what was installed.
    QCOMPARE(updater::clean_up_handoff(dir.filePath("data")), "Update installed: Lumawell 1.0.");
    pluginhost::set_app_paths_for_testing({}, {});
}

// QTEST_MAIN creates a QApplication, which the windows and dialogs above need.
QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
