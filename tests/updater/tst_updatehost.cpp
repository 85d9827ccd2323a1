// lumawell-updatehost end to end: a test installation, payloads from a local HTTP server that
// can misbehave, and the installation afterwards, whole or untouched, with the program
// started again and the outcome left for its next start.
#include "support/http_server.h"
#include "support/tmpfs_mount.h"
#include "signer.h"

#include "updatehost/link_guard.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <archive.h>
#include <archive_entry.h>

#include <csignal>

namespace {

// One member of an archive built by tar_gz: name is its path inside the archive, and data stays
// empty for links and folders in every row here.
struct ArchiveEntry {
    QByteArray name;
    QByteArray data;
    QByteArray link; // a symbolic link to this target when set; "/" makes an empty folder
};

// Writes a gzip-compressed pax tar into a 1 MiB buffer in memory, so the compressed archive must
// fit in 1 << 20 bytes.
QByteArray tar_gz(const QList<ArchiveEntry>& entries)
{
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_memory(writer, out.data(), size_t(out.size()), &used);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.constData());
        // The "/" marker makes a folder, an empty link makes a regular file sized to its data, and
        // anything else makes a symbolic link with that text as its target.
        if (e.link == "/") {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else if (e.link.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.link.constData());
        }
        // Folders get 0755 so they can be entered; files and links get 0644.
        archive_entry_set_perm(entry, e.link == "/" ? 0755 : 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    // archive_write_open_memory keeps used up to date as bytes are written, so truncating drops
    // the unused zero tail of the buffer.
    out.truncate(qsizetype(used));
    return out;
}

// "<missing>" differs from every content the tests expect, and the crash test waits on its leading
// '<' to know the pid file is not written yet.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent folders are made first; a failed QVERIFY here returns from this helper only, and the
// calling test carries on.
void write_all(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Owner read, write and execute only; group and others lose all permissions.
void make_executable(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Example: download("/data.txt", "new data", "data.txt") gives
// {"download":"data.txt","destination":"data.txt","sha256":<hex of "new data">,"size":8}; the
// leading slash is dropped because the server serves these files under /lumawell/, the component's
// baseUrl.
QJsonObject download(const QByteArray& path, const QByteArray& body, const QString& destination)
{
    return {{"download", QString::fromUtf8(path.mid(1))}, {"destination", destination},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())},
            {"size", body.size()}};
}

// These steps carry no download of their own; the refused-plan rows expect a plan that starts with
// either one to be refused as not following a download.
const QJsonObject extract_to_lib{{"extract", true}, {"destination", "lib"}};
const QJsonObject run_it{{"run", true}};

} // namespace

// Lets QList<ArchiveEntry> be a column type in QTest data tables.
Q_DECLARE_METATYPE(ArchiveEntry)

class TestUpdateHost : public QObject {
    Q_OBJECT
private slots:
    // QTest runs init before each test function and each of its data rows, and cleanup after, so
    // every case starts from a fresh installation and server.
    void init();
    void cleanup();
    void links_are_judged_against_the_real_folder_data();
    void links_are_judged_against_the_real_folder();
    void a_good_update_replaces_files_and_restarts();
    void archives_install_what_they_hold();
    void a_destination_reached_through_a_link_is_updated();
    void failures_leave_the_installation_data();
    void failures_leave_the_installation();
    void refused_plans_leave_the_installation_data();
    void refused_plans_leave_the_installation();
    void a_full_disk_installs_nothing();
    void waits_have_limits_data();
    void waits_have_limits();
    void an_installer_gets_no_input();
    void a_second_host_stays_out();
    void a_crash_mid_update_is_put_back_by_the_next_host();

private:
    // Writes a hand-off with one component and starts the host on it.
    void start_host(QProcess& host, const QJsonArray& steps, const QStringList& options = {},
                    const QJsonObject& changes = {});
    // Runs the host over one component with steps; it must end with exit_code and start the
    // program again.
    void run_host(const QJsonArray& steps, int exit_code, const QByteArray& restarted = "restarted\n",
                  const QStringList& options = {}, const QJsonObject& changes = {});
    // The outcome the host left for the program's next start.
    QJsonObject result() const { return QJsonDocument::fromJson(read_all(handoff_ + "/result.json")).object(); }
    // Compares exact contents and exact listings with hidden entries included, so a leftover work
    // folder or stray file fails as well as a changed one.
    void expect_untouched();

    // Recreated in init for each case; cleanup stops the server before it removes the folder.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<luma::test::HttpServer> server_;
    // One key for the whole test object: start_host signs with it and passes its public key both
    // in the component and to --trust.
    luma::test::Signer signer_;
    QString install_;
    // The hand-off folder under cache, which holds the signed manifest, its signature,
    // handoff.json and the host's result.json.
    QString handoff_;
};

// Builds the installation every case starts from; expect_untouched checks for exactly these files
// and nothing else.
void TestUpdateHost::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<luma::test::HttpServer>();
    install_ = dir_->filePath("install");
    handoff_ = dir_->filePath("cache/lumaupdate-test");
    QDir().mkpath(handoff_);
    write_all(install_ + "/data.txt", "old data");
    write_all(install_ + "/lib/keep.txt", "old keep");
    write_all(install_ + "/lib/other.txt", "untouched");
    // The program to start again: a script that notes it ran.
    write_all(install_ + "/lumawell", "#!/bin/sh\necho restarted > " + dir_->filePath("restarted").toUtf8() + "\n");
    // The host starts this file as the program; without the execute bit it could not run and
    // "restarted" would never be written.
    make_executable(install_ + "/lumawell");
}

void TestUpdateHost::cleanup()
{
    server_.reset();
    dir_.reset();
}

// name is where the link sits inside the unpacked folder, target is its link text, and inside is
// the expected verdict. Resolving through real links changes answers: for "c" -> "sub/../../x",
// sub is lib/deeper, so sub/.. is lib and lib/../x is x, inside, although the text alone climbs
// out; for "here/../x", here is ".", so it leaves the folder. "loop" points at itself and cannot
// be resolved, so it counts as outside.
void TestUpdateHost::links_are_judged_against_the_real_folder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("inside");
    QTest::newRow("sibling") << "a" << "b" << true;
    QTest::newRow("up from a folder") << "lib/a" << "../b" << true;
    QTest::newRow("the folder itself") << "lib/a" << ".." << true;
    QTest::newRow("out") << "a" << "../x" << false;
    QTest::newRow("out to root/x") << "a" << "../root/x" << false;
    QTest::newRow("out to rootkit/x") << "a" << "../rootkit/x" << false;
    QTest::newRow("two up to root/x") << "lib/a" << "../../root/x" << false;
    QTest::newRow("absolute") << "a" << "/etc/passwd" << false;
    QTest::newRow("empty") << "a" << "" << false;
    QTest::newRow("through a link inside") << "b" << "sub/x" << true;
    QTest::newRow("through a link to here, then up") << "c" << "here/../x" << false;
    QTest::newRow("through a link deeper, then up") << "c" << "sub/../../x" << true;
    QTest::newRow("through a link deeper, then out") << "c" << "sub/../../../x" << false;
    QTest::newRow("link loop") << "c" << "loop/x" << false;
}

void TestUpdateHost::links_are_judged_against_the_real_folder()
{
    QFETCH(QString, name);
    QFETCH(QString, target);
    QFETCH(bool, inside);
    // Unpacked before: "here" -> ".", "sub" -> "lib/deeper", "loop" -> "loop".
    const luma::updatehost::Links links{{"here", "."}, {"sub", "lib/deeper"}, {"loop", "loop"}};
    QCOMPARE(luma::updatehost::link_stays_inside(name, target, links), inside);
}

// Both the signed manifest and the component carry the same steps; changes are applied to the
// component only after signing, so a row that changes "steps" makes them disagree. Options come
// before --trust and the hand-off path on the command line.
void TestUpdateHost::start_host(QProcess& host, const QJsonArray& steps, const QStringList& options,
                                const QJsonObject& changes)
{
    // The steps come from a manifest the maker signed, handed off beside the plan.
    const QJsonObject entry{{"version", "1.0"}, {"descriptionUrl", "changes.txt"},
                            {"methods", QJsonObject{{"linux-x86_64", steps}}}};
    // Gets "expires" and "sequence" from published, and is signed over exactly the bytes written
    // to the file.
    const QByteArray signed_manifest =
        luma::test::Signer::published({{"formatVersion", 1}, {"entries", QJsonArray{entry}}});
    write_all(handoff_ + "/io.ostrand.lumawell.manifest.json", signed_manifest);
    write_all(handoff_ + "/io.ostrand.lumawell.manifest.json.sig", signer_.sign(signed_manifest));
    const QString key = QString::fromLatin1(signer_.public_key().toBase64());
    QJsonObject component{{"id", "io.ostrand.lumawell"}, {"name", "Lumawell"}, {"version", "1.0"},
                          {"basePath", install_}, {"baseUrl", server_->url("/lumawell/")}, {"steps", steps},
                          {"manifest", "io.ostrand.lumawell.manifest.json"},
                          {"signature", "io.ostrand.lumawell.manifest.json.sig"}, {"publicKey", key}};
    // A table row cannot know the test's folder: "<install>" stands for it.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        component[it.key()] = it.value().isString() ? QJsonValue(it.value().toString().replace("<install>", install_)) : it.value();
    // returnTo is the program the host starts once it is done, whether or not the update
    // succeeded.
    const QJsonObject manifest{{"returnTo", install_ + "/lumawell"}, {"returnToName", "Lumawell"},
                               {"components", QJsonArray{component}}};
    const QString path = handoff_ + "/handoff.json";
    write_all(path, QJsonDocument(manifest).toJson());
    // The host's output goes straight to this test's own stdout and stderr.
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(UPDATEHOST_PATH, QStringList(options) << "--trust" << key << path);
}

// With the default arguments even a failed run must start the program again, and result.json must
// say "installed" only when the exit code is 0.
void TestUpdateHost::run_host(const QJsonArray& steps, int exit_code, const QByteArray& restarted,
                              const QStringList& options, const QJsonObject& changes)
{
    QProcess host;
    start_host(host, steps, options, changes);
    // The host waits in its own event loop for this process's server.
    QTRY_VERIFY_WITH_TIMEOUT(host.state() == QProcess::NotRunning, 60000);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exit_code);
    // The restarted program may write its note after the host has exited, so the note is waited
    // for and not read once.
    QTRY_COMPARE(read_all(dir_->filePath("restarted")), restarted);
    QCOMPARE(result()["installed"].toBool(), exit_code == 0);
}

void TestUpdateHost::expect_untouched()
{
    QCOMPARE(read_all(install_ + "/data.txt"), "old data");
    QCOMPARE(read_all(install_ + "/lib/keep.txt"), "old keep");
    QCOMPARE(read_all(install_ + "/lib/other.txt"), "untouched");
    // entryList sorts by name, and including Hidden catches a leftover ".lumawell-update" folder.
    QCOMPARE(QDir(install_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList({"data.txt", "lib", "lumawell"}));
    QCOMPARE(QDir(install_ + "/lib").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList({"keep.txt", "other.txt"}));
}

// Four steps: a file, an archive extracted into lib, and the program itself, which must still run
// after being replaced.
void TestUpdateHost::a_good_update_replaces_files_and_restarts()
{
    const QByteArray data = "new data";
    // The program itself is updated too, and must stay runnable.
    const QByteArray program = "#!/bin/sh\necho restarted new > " + dir_->filePath("restarted").toUtf8() + "\n";
    server_->serve("/lumawell/lumawell", program);
    const QByteArray archive = tar_gz({{"keep.txt", "new keep", {}}, {"sub/new.txt", "brand new", {}},
                                       {"sub/link", {}, "../keep.txt"}});
    server_->serve("/lumawell/data.txt", data);
    server_->serve("/lumawell/lib.tar.gz", archive);
    const QJsonArray steps{download("/data.txt", data, "data.txt"), download("/lib.tar.gz", archive, "lib.tar.gz"),
                           extract_to_lib, download("/lumawell", program, "lumawell")};
    run_host(steps, 0, "restarted new\n");
    // A failed comparison inside run_host returns from run_host only, so the test stops here
    // instead of piling up further failures.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(read_all(install_ + "/data.txt"), "new data");
    QCOMPARE(read_all(install_ + "/lib/keep.txt"), "new keep");
    QCOMPARE(read_all(install_ + "/lib/sub/new.txt"), "brand new");
    // sub/link points at ../keep.txt, so reading it through the link shows the new keep.txt.
    QCOMPARE(read_all(install_ + "/lib/sub/link"), "new keep");
    // other.txt is absent from the archive and survives, so extraction adds to lib instead of
    // replacing the folder.
    QCOMPARE(read_all(install_ + "/lib/other.txt"), "untouched");
    QVERIFY(!QFileInfo::exists(install_ + "/lib.tar.gz"));
    QVERIFY(!QFileInfo::exists(install_ + "/.lumawell-update"));
    QCOMPARE(result()["components"].toArray(),
             QJsonArray({QJsonObject{{"name", "Lumawell"}, {"version", "1.0"}}}));
    // The cache folder holds only the hand-off folder, so any loose file at its top is a leftover.
    QVERIFY(QDir(dir_->filePath("cache")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The archive holds a link to a folder, an empty folder, and keep.txt as a link to other.txt, so
// reading keep.txt afterwards gives "untouched".
void TestUpdateHost::archives_install_what_they_hold()
{
    const QByteArray archive = tar_gz({{"plugins/a/lib.so", "library", {}},
                                       {"current", {}, "plugins/a"},
                                       {"empty", {}, "/"},
                                       {"keep.txt", {}, "other.txt"}});
    server_->serve("/lumawell/lib.tar.gz", archive);
    run_host({download("/lib.tar.gz", archive, "lib.tar.gz"), extract_to_lib}, 0);
    if (QTest::currentTestFailed())
        return;
    // symLinkTarget gives an absolute path, while the link text is the relative "plugins/a".
    QCOMPARE(QFileInfo(install_ + "/lib/current").symLinkTarget(), QFileInfo(install_ + "/lib/plugins/a").absoluteFilePath());
    QCOMPARE(read_all(install_ + "/lib/current/lib.so"), "library");
    QVERIFY(QFileInfo(install_ + "/lib/empty").isDir());
    // A file replaced by a link to another.
    QVERIFY(QFileInfo(install_ + "/lib/keep.txt").isSymLink());
    QCOMPARE(read_all(install_ + "/lib/keep.txt"), "untouched");
}

// The install path becomes a link to a folder elsewhere; afterwards the real folder holds the new
// file and the install path must still be a link, not a folder put in its place.
void TestUpdateHost::a_destination_reached_through_a_link_is_updated()
{
    // The user's installation lives elsewhere and is reached through a link.
    const QString real = dir_->filePath("elsewhere/install");
    QDir().mkpath(dir_->filePath("elsewhere"));
    QVERIFY(QDir().rename(install_, real));
    QVERIFY(QFile::link(real, install_));
    const QByteArray archive = tar_gz({{"keep.txt", "new keep", {}}});
    server_->serve("/lumawell/lib.tar.gz", archive);
    run_host({download("/lib.tar.gz", archive, "lib.tar.gz"), extract_to_lib}, 0);
    QCOMPARE(read_all(real + "/lib/keep.txt"), "new keep");
    QVERIFY(QFileInfo(install_).isSymLink());
}

// Each reason must appear in the host's result message. Most rows put a valid keep.txt before the
// bad entry, so the installation must stay untouched even after some entries were good; a wrong
// hash replaces the archive's sha256 with 64 'a' characters.
void TestUpdateHost::failures_leave_the_installation_data()
{
    QTest::addColumn<QList<ArchiveEntry>>("entries");
    QTest::addColumn<bool>("wrong_hash");
    QTest::addColumn<QByteArray>("installer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("wrong sha256") << QList<ArchiveEntry>{{"keep.txt", "new", {}}} << true << QByteArray()
                                  << "does not match its sha256";
    QTest::newRow("dot-dot entry") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"../../escaped.txt", "x", {}}}
                                   << false << QByteArray() << "would land outside";
    QTest::newRow("absolute entry") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"/tmp/lumawell-escaped.txt", "x", {}}}
                                    << false << QByteArray() << "would land outside";
    QTest::newRow("link out") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"out", {}, "../../.."}}
                              << false << QByteArray() << "points outside";
    QTest::newRow("link to a sibling named root") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"out", {}, "../root/x"}}
                                                  << false << QByteArray() << "points outside";
    QTest::newRow("link through a link") << QList<ArchiveEntry>{{"here", {}, "."}, {"out", {}, "here/../x"}}
                                         << false << QByteArray() << "points outside";
    QTest::newRow("installer fails") << QList<ArchiveEntry>{{"keep.txt", "new", {}}} << false
                                     << QByteArray("#!/bin/sh\nexit 3\n") << "exit code 3";
}

// data.txt is downloaded before the failing step, so expect_untouched also shows that its new
// content was not kept.
void TestUpdateHost::failures_leave_the_installation()
{
    QFETCH(QList<ArchiveEntry>, entries);
    QFETCH(bool, wrong_hash);
    QFETCH(QByteArray, installer);
    QFETCH(QString, reason);
    const QByteArray archive = tar_gz(entries);
    server_->serve("/lumawell/lib.tar.gz", archive);
    server_->serve("/lumawell/data.txt", "new data");
    QJsonObject fetch = download("/lib.tar.gz", archive, "lib.tar.gz");
    if (wrong_hash)
        fetch["sha256"] = QString(64, 'a');
    QJsonArray steps{download("/data.txt", "new data", "data.txt"), fetch, extract_to_lib};
    if (!installer.isEmpty()) {
        server_->serve("/lumawell/setup.sh", installer);
        steps << download("/setup.sh", installer, "setup.sh") << run_it;
    }
    // /tmp lies outside the test folder and survives cleanup, so an escaped file from an earlier
    // run is removed first.
    QFile::remove("/tmp/lumawell-escaped.txt");
    run_host(steps, 1);
    if (QTest::currentTestFailed())
        return;
    expect_untouched();
    QVERIFY(!QFileInfo::exists("/tmp/lumawell-escaped.txt"));
    // Places outside the installation where escaping entries could land; expect_untouched covers
    // the installation itself.
    QVERIFY(!QFileInfo::exists(dir_->filePath("escaped.txt")));
    QVERIFY(!QFileInfo::exists(dir_->filePath("x")));
    QVERIFY2(result()["message"].toString().contains(reason), qPrintable(result()["message"].toString()));
}

// Each row changes the component after signing. The lambda copies the good download step and
// alters one key, e.g. steps("size", "8") sends the size as the string "8" instead of the number
// 8.
void TestUpdateHost::refused_plans_leave_the_installation_data()
{
    QTest::addColumn<QJsonObject>("changes");
    QTest::addColumn<QString>("reason");
    const QByteArray body = "new data";
    const QJsonObject good = download("/data.txt", body, "data.txt");
    const auto steps = [&](const QString& key, const QJsonValue& value) {
        QJsonObject step = good;
        step[key] = value;
        return QJsonObject{{"steps", QJsonArray{step}}};
    };
    QTest::newRow("size as text") << steps("size", "8") << "size is not a whole number";
    // 'z' is not a hex digit, so the right length alone does not pass.
    QTest::newRow("sha256 of 64 other characters") << steps("sha256", QString(64, 'z')) << "sha256 is not 64";
    QTest::newRow("destination outside") << steps("destination", "../data.txt") << "is not inside";
    QTest::newRow("extract without download") << QJsonObject{{"steps", QJsonArray{extract_to_lib}}}
                                              << "does not follow a download";
    QTest::newRow("run without download") << QJsonObject{{"steps", QJsonArray{run_it}}} << "does not follow a download";
    QTest::newRow("id climbing out") << QJsonObject{{"id", "../../../../.config/autostart"}} << "reverse-domain";
    QTest::newRow("empty id") << QJsonObject{{"id", ""}} << "reverse-domain";
    // No steps are served at /missing.txt, so the new component fails at its download; "<install>"
    // gives it a base folder named after its id.
    QTest::newRow("a new plugin that fails") << QJsonObject{{"id", "io.example.new"}, {"basePath", "<install>/lib/io.example.new"},
                                                            {"signed", QJsonArray{download("/missing.txt", body, "data.txt")}}}
                                             << "server replied";
    QTest::newRow("id not the folder") << QJsonObject{{"id", "io.example.other"}, {"basePath", "<install>/lib"}}
                                       << "not in a folder of its own name";
    // The download now targets lib/keep.txt, which the signed manifest does not list.
    QTest::newRow("steps the manifest does not offer")
        << QJsonObject{{"steps", QJsonArray{download("/data.txt", body, "lib/keep.txt")}}}
        << "the steps of io.ostrand.lumawell are not those its signed manifest offers";
    QTest::newRow("signed by a key the program does not trust")
        << QJsonObject{{"publicKey", QString::fromLatin1(QByteArray(32, 'k').toBase64())}}
        << "the manifest of io.ostrand.lumawell is not signed by a trusted key";
    QTest::newRow("signature missing") << QJsonObject{{"signature", "nothing.sig"}}
                                       << "the manifest of io.ostrand.lumawell is not signed by a trusted key";
    // The path climbs out and back into the same hand-off folder, naming the real signature file,
    // and is still refused.
    QTest::newRow("signature from outside the hand-off") << QJsonObject{{"signature", "../lumaupdate-test/io.ostrand.lumawell.manifest.json.sig"}}
                                                         << "the manifest of io.ostrand.lumawell is not signed by a trusted key";
    // The server answers moved.txt with a redirect to a plain http address.
    QTest::newRow("redirect to plain http") << QJsonObject{{"signed", QJsonArray{download("/moved.txt", body, "data.txt")}}}
                                            << "redirect to http://files.invalid/data.txt: only https";
}

void TestUpdateHost::refused_plans_leave_the_installation()
{
    QFETCH(QJsonObject, changes);
    QFETCH(QString, reason);
    server_->serve("/lumawell/data.txt", "new data");
    server_->redirect("/lumawell/moved.txt", "http://files.invalid/data.txt");
    // "signed" replaces the steps the manifest offers; the other changes come after signing.
    const QJsonArray steps = changes.contains("signed") ? changes.take("signed").toArray()
                                                        : QJsonArray{download("/data.txt", "new data", "data.txt")};
    run_host(steps, 1, "restarted\n", {}, changes);
    if (QTest::currentTestFailed())
        return;
    expect_untouched();
    QVERIFY2(result()["message"].toString().contains(reason), qPrintable(result()["message"].toString()));
}

void TestUpdateHost::a_full_disk_installs_nothing()
{
    // The whole installation on a disk too small for the payload.
    const QString real = dir_->filePath("small");
    // A 256 KiB tmpfs holds the whole installation, reached through a link, while the download is
    // 1 MiB.
    luma::test::TmpfsMount disk(real, "256k");
    if (!disk.mounted())
        QSKIP("a tmpfs cannot be mounted here (the tests run as root in CI)");
    for (const QString name : {"data.txt", "lib/keep.txt", "lib/other.txt", "lumawell"}) {
        QDir().mkpath(QFileInfo(real + '/' + name).path());
        QVERIFY(QFile::copy(install_ + '/' + name, real + '/' + name));
    }
    QDir(install_).removeRecursively();
    QVERIFY(QFile::link(real, install_));
    QByteArray big(1 << 20, 'x');
    server_->serve("/lumawell/data.txt", big);
    run_host({download("/data.txt", big, "data.txt")}, 1);
    if (QTest::currentTestFailed())
        return;
    expect_untouched();
    QVERIFY2(result()["message"].toString().contains("cannot write"), qPrintable(result()["message"].toString()));
}

// limits holds three millisecond values, and each row lowers the one its name describes: the
// download wait, the installer wait, or the whole update. With "60000,1000,60000" the installer
// gets 1000 ms, hence "within 1 s".
void TestUpdateHost::waits_have_limits_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QByteArray>("installer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("download stalls") << "1000,60000,60000" << QByteArray() << "timed out";
    QTest::newRow("installer hangs") << "60000,1000,60000" << QByteArray("#!/bin/sh\nexec sleep 60\n")
                                     << "did not finish within 1 s";
    QTest::newRow("the whole update takes too long") << "60000,60000,2000" << QByteArray() << "took too long";
}

void TestUpdateHost::waits_have_limits()
{
    QFETCH(QString, limits);
    QFETCH(QByteArray, installer);
    QFETCH(QString, reason);
    const QByteArray archive = tar_gz({{"keep.txt", "new keep", {}}});
    server_->serve("/lumawell/lib.tar.gz", archive);
    QJsonArray steps{download("/lib.tar.gz", archive, "lib.tar.gz"), extract_to_lib};
    if (installer.isEmpty()) {
        const QByteArray data = "new data, much of it";
        // Rows without an installer fetch this file through stall; with a 1000 ms download limit
        // the run times out, and with a 2000 ms limit for the whole update it takes too long.
        server_->stall("/lumawell/data.txt", data, 4);
        steps << download("/data.txt", data, "data.txt");
    } else {
        server_->serve("/lumawell/setup.sh", installer);
        steps << download("/setup.sh", installer, "setup.sh") << run_it;
    }
    // --limits comes before --trust on the host's command line.
    run_host(steps, 1, "restarted\n", {"--limits", limits});
    if (QTest::currentTestFailed())
        return;
    expect_untouched();
    QVERIFY2(result()["message"].toString().contains(reason), qPrintable(result()["message"].toString()));
}

// With no input, read meets end of file and answer stays empty, so the file reads "[]"; the 20000
// ms installer limit turns a blocked read into a failed run instead of a 60 s hang.
void TestUpdateHost::an_installer_gets_no_input()
{
    // An installer that asks a question reads the end of its input, not a pipe nobody writes.
    const QByteArray installer = "#!/bin/sh\nread answer\necho \"[$answer]\" > " + dir_->filePath("asked").toUtf8() + "\n";
    server_->serve("/lumawell/setup.sh", installer);
    run_host({download("/setup.sh", installer, "setup.sh"), run_it}, 0, "restarted\n", {"--limits", "60000,20000,60000"});
    QCOMPARE(read_all(dir_->filePath("asked")), "[]\n");
}

// The first host stays in its installer, which touches "waiting" and loops until "gate" exists;
// meanwhile a second host on the same installation must exit with code 3, start no program and
// leave the first host's download folder in place.
void TestUpdateHost::a_second_host_stays_out()
{
    // The first host waits in its installer until the test lets it go.
    const QString gate = dir_->filePath("gate");
    const QByteArray installer = "#!/bin/sh\ntouch " + dir_->filePath("waiting").toUtf8() + "\nwhile [ ! -e " + gate.toUtf8()
        + " ]; do sleep 0.1; done\n";
    server_->serve("/lumawell/setup.sh", installer);
    const QJsonArray steps{download("/setup.sh", installer, "setup.sh"), run_it};
    QProcess first;
    start_host(first, steps);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir_->filePath("waiting")), 30000);

    QProcess second;
    start_host(second, steps);
    // waitForFinished blocks this process's event loop, so the server cannot answer meanwhile; the
    // second host is expected to stop before downloading anything.
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitCode(), 3);
    QVERIFY(!QFileInfo::exists(dir_->filePath("restarted")));
    QVERIFY(QFileInfo::exists(install_ + "/.lumawell-update/downloads"));

    // Creating the gate ends the installer's loop, and the first host then finishes with code 0
    // and starts the program.
    write_all(gate, {});
    QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 30000);
    QCOMPARE(first.exitCode(), 0);
    QTRY_COMPARE(read_all(dir_->filePath("restarted")), "restarted\n");
}

void TestUpdateHost::a_crash_mid_update_is_put_back_by_the_next_host()
{
    // The files are swapped in; the installer then notes its process and waits, and the host
    // is killed while it waits.
    const QString pid_file = dir_->filePath("installer.pid");
    // exec makes the sleep keep the pid written to the file, so killing that pid ends the
    // installer.
    const QByteArray installer = "#!/bin/sh\necho $$ > " + pid_file.toUtf8() + "\nexec sleep 60\n";
    const QByteArray archive = tar_gz({{"keep.txt", "new keep", {}}, {"new/added.txt", "added", {}}});
    server_->serve("/lumawell/lib.tar.gz", archive);
    server_->serve("/lumawell/data.txt", "new data");
    server_->serve("/lumawell/setup.sh", installer);
    QProcess host;
    start_host(host, {download("/data.txt", "new data", "data.txt"), download("/lib.tar.gz", archive, "lib.tar.gz"),
                      extract_to_lib, download("/setup.sh", installer, "setup.sh"), run_it});
    // Until the pid file is written, read_all returns "<missing>", which starts with '<'.
    QTRY_VERIFY_WITH_TIMEOUT(!read_all(pid_file).startsWith("<"), 30000);
    // The new data is already in place while the installer waits, so the files were swapped in
    // before the kill.
    QCOMPARE(read_all(install_ + "/data.txt"), "new data");
    // Killing the host leaves its installer running, so the installer is killed by its pid next.
    host.kill();
    QVERIFY(host.waitForFinished(30000));
    ::kill(read_all(pid_file).trimmed().toInt(), SIGKILL);

    // The next host, even one whose hand-off is refused, first puts the installation back.
    run_host({download("/data.txt", "new data", "data.txt")}, 1, "restarted\n", {}, {{"id", ""}});
    expect_untouched();
}

QTEST_MAIN(TestUpdateHost)
#include "tst_updatehost.moc"
