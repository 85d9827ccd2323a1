// lumawell-updatehost end to end: a test installation, payloads from a local HTTP server,
// and the installation afterwards, whole or untouched.
#include "support/http_server.h"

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

namespace {

struct ArchiveEntry {
    QByteArray name;
    QByteArray data;
    QByteArray link; // a symbolic link to this target when set
};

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
        if (e.link.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, e.data.size());
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.link.constData());
        }
        archive_entry_set_perm(entry, 0644);
        archive_write_header(writer, entry);
        archive_write_data(writer, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    out.truncate(qsizetype(used));
    return out;
}

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_all(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QJsonObject download(const QByteArray& path, const QByteArray& body, const QString& destination)
{
    return {{"download", QString::fromUtf8(path.mid(1))}, {"destination", destination},
            {"sha256", QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())},
            {"size", body.size()}};
}

} // namespace

Q_DECLARE_METATYPE(ArchiveEntry)

class TestUpdateHost : public QObject {
    Q_OBJECT
private slots:
    void init();
    void a_good_update_replaces_files_and_restarts();
    void failures_leave_the_installation_data();
    void failures_leave_the_installation();

private:
    // Runs the host over one component with steps; it must end with exit_code and start the
    // program again.
    void run_host(const QJsonArray& steps, int exit_code, const QByteArray& restarted = "restarted\n");
    void expect_untouched();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<luma::test::HttpServer> server_;
    QString install_;
};

void TestUpdateHost::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    server_ = std::make_unique<luma::test::HttpServer>();
    install_ = dir_->filePath("install");
    write_all(install_ + "/data.txt", "old data");
    write_all(install_ + "/lib/keep.txt", "old keep");
    write_all(install_ + "/lib/other.txt", "untouched");
    // The program to start again: a script that notes it ran.
    write_all(install_ + "/lumawell", "#!/bin/sh\necho restarted > " + dir_->filePath("restarted").toUtf8() + "\n");
    QFile::setPermissions(install_ + "/lumawell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestUpdateHost::run_host(const QJsonArray& steps, int exit_code, const QByteArray& restarted)
{
    const QJsonObject component{{"name", "Lumawell"}, {"basePath", install_},
                                {"baseUrl", server_->url("/lumawell/")}, {"steps", steps}};
    const QJsonObject manifest{{"returnTo", install_ + "/lumawell"}, {"returnToName", "Lumawell"},
                               {"components", QJsonArray{component}}};
    const QString path = dir_->filePath("handoff.json");
    write_all(path, QJsonDocument(manifest).toJson());
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(UPDATEHOST_PATH, {path});
    // The host waits in its own event loop for this process's server.
    QTRY_VERIFY_WITH_TIMEOUT(host.state() == QProcess::NotRunning, 20000);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exit_code);
    QTRY_COMPARE(read_all(dir_->filePath("restarted")), restarted);
}

void TestUpdateHost::expect_untouched()
{
    QCOMPARE(read_all(install_ + "/data.txt"), "old data");
    QCOMPARE(read_all(install_ + "/lib/keep.txt"), "old keep");
    QCOMPARE(read_all(install_ + "/lib/other.txt"), "untouched");
    QCOMPARE(QDir(install_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"data.txt", "lib", "lumawell"}));
    QCOMPARE(QDir(install_ + "/lib").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"keep.txt", "other.txt"}));
}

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
                           QJsonObject{{"extract", true}, {"destination", "lib"}},
                           download("/lumawell", program, "lumawell")};
    run_host(steps, 0, "restarted new\n");
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(read_all(install_ + "/data.txt"), "new data");
    QCOMPARE(read_all(install_ + "/lib/keep.txt"), "new keep");
    QCOMPARE(read_all(install_ + "/lib/sub/new.txt"), "brand new");
    QCOMPARE(read_all(install_ + "/lib/sub/link"), "new keep");
    QCOMPARE(read_all(install_ + "/lib/other.txt"), "untouched");
    QVERIFY(!QFileInfo::exists(install_ + "/lib.tar.gz"));
    QVERIFY(!QFileInfo::exists(install_ + "/.lumawell-update"));
}

void TestUpdateHost::failures_leave_the_installation_data()
{
    QTest::addColumn<QList<ArchiveEntry>>("entries");
    QTest::addColumn<bool>("wrong_hash");
    QTest::addColumn<QByteArray>("installer");
    QTest::newRow("wrong sha256") << QList<ArchiveEntry>{{"keep.txt", "new", {}}} << true << QByteArray();
    QTest::newRow("dot-dot entry") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"../../escaped.txt", "x", {}}}
                                   << false << QByteArray();
    QTest::newRow("absolute entry") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"/tmp/lumawell-escaped.txt", "x", {}}}
                                    << false << QByteArray();
    QTest::newRow("link out") << QList<ArchiveEntry>{{"keep.txt", "new", {}}, {"out", {}, "../../.."}}
                              << false << QByteArray();
    QTest::newRow("installer fails") << QList<ArchiveEntry>{{"keep.txt", "new", {}}} << false
                                     << QByteArray("#!/bin/sh\nexit 3\n");
}

void TestUpdateHost::failures_leave_the_installation()
{
    QFETCH(QList<ArchiveEntry>, entries);
    QFETCH(bool, wrong_hash);
    QFETCH(QByteArray, installer);
    const QByteArray archive = tar_gz(entries);
    server_->serve("/lumawell/lib.tar.gz", archive);
    server_->serve("/lumawell/data.txt", "new data");
    QJsonObject fetch = download("/lib.tar.gz", archive, "lib.tar.gz");
    if (wrong_hash)
        fetch["sha256"] = QString(64, 'a');
    QJsonArray steps{download("/data.txt", "new data", "data.txt"), fetch,
                     QJsonObject{{"extract", true}, {"destination", "lib"}}};
    if (!installer.isEmpty()) {
        server_->serve("/lumawell/setup.sh", installer);
        steps << download("/setup.sh", installer, "setup.sh") << QJsonObject{{"run", true}};
    }
    QFile::remove("/tmp/lumawell-escaped.txt");
    run_host(steps, 1);
    if (QTest::currentTestFailed())
        return;
    expect_untouched();
    QVERIFY(!QFileInfo::exists("/tmp/lumawell-escaped.txt"));
    QVERIFY(!QFileInfo::exists(dir_->filePath("escaped.txt")));
    QVERIFY(!QFileInfo::exists(dir_->filePath("../escaped.txt")));
}

QTEST_MAIN(TestUpdateHost)
#include "tst_updatehost.moc"
