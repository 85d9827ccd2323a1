// The installed program: the tree `cmake --install` lays out under /usr in a temporary root,
// its desktop entry and metainfo as the desktop's checkers see them, and the program started
// from its bin/lumawell link with a home of its own: plugins, the last project, one instance
// per data folder, the shut-down.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

const QStringList plugin_ids = {"io.ostrand.gamepad", "io.ostrand.obs", "io.ostrand.streamdeck",
                                "io.ostrand.twitch"};

QByteArray read_all(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing out.txt simply compares
    // unequal to "hello!", and a missing installed file fails the contains() check made on it.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // On failure QVERIFY records it and returns from this helper only, so the calling test goes on
    // to its next step.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // WriteOnly truncates, so empty content creates or empties the file, as done for the watched
    // file before the program starts.
    file.write(content);
}

// One user of the installed program: a home of their own and the program started in it.
// Every user shares one runtime folder, where the instance sockets meet.
class User {
public:
    // root is the DESTDIR the tree was installed into, and runtime is the folder shared by every
    // User of a test.
    User(const QString& root, const QString& runtime) : root_(root), runtime_(runtime)
    {
        // The data folder is made up front so settings.ini can be written before the first start.
        QDir().mkpath(data());
    }
    ~User()
    {
        // Every program this user started is killed and waited for before the temporary home is
        // removed.
        for (QProcess* program : programs_) {
            program->kill();
            program->waitForFinished();
            delete program;
        }
    }

    QString home() const { return home_.path(); }
    // start() drops XDG_DATA_HOME and sets HOME, so the program's data folder is expected here.
    QString data() const { return home_.filePath(".local/share/Lumawell"); }

    QProcess& start()
    {
        // programs_ owns the process and the destructor deletes it, so the returned reference
        // stays valid as long as the User.
        auto* program = new QProcess;
        programs_ << program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing the XDG overrides keeps the caller's own data and config folders out of the
        // run, so each home stands alone.
        environment.remove("XDG_DATA_HOME");
        environment.remove("XDG_CONFIG_HOME");
        environment.insert("HOME", home());
        // Every User gets the same runtime folder, so a second start can meet the instance socket
        // of the first there.
        environment.insert("XDG_RUNTIME_DIR", runtime_);
        // The offscreen platform lets the window open without a display.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        program->setProcessEnvironment(environment);
        // The program's stderr shows in the test output, while stdout stays with QProcess.
        program->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program is started through the bin link, not the real binary, so it must find its
        // files from behind the link.
        program->start(root_ + "/usr/bin/lumawell", {});
        return *program;
    }

    // Every log file of this home, oldest first, as one text.
    QString log() const
    {
        const QDir logs(data() + "/logs");
        QString text;
        for (const QString& name : logs.entryList(QDir::Files, QDir::Name))
            text += QString::fromUtf8(read_all(logs.filePath(name)));
        return text;
    }

    bool started(int count) const
    {
        // This is true only for an exact count: with two starts in the same logs, started(1) is
        // false and started(2) is true.
        return log().count("Initialization complete; starting UI") == count;
    }

private:
    QTemporaryDir home_;
    QString root_;
    QString runtime_;
    QList<QProcess*> programs_;
};

} // namespace

// QTest runs the slots in declaration order. initTestCase installs once, and every later test
// reuses that tree and the shared runtime folder.
class TestInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void the_tree_is_laid_out();
    void the_desktop_checkers_accept_it_data();
    void the_desktop_checkers_accept_it();
    void the_program_starts_runs_a_rack_and_stops_cleanly();
    void a_second_start_shows_the_first();
    void a_crashed_start_does_not_block_the_next();

private:
    // root_ serves as DESTDIR, so the /usr prefix lands under root_/usr.
    QTemporaryDir root_;
    QTemporaryDir runtime_;
    QString usr() const { return root_.path() + "/usr"; }
};

void TestInstall::initTestCase()
{
    QProcess install;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DESTDIR", root_.path());
    install.setProcessEnvironment(environment);
    install.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Install output is thrown away, but errors still reach the test output.
    install.setStandardOutputFile(QProcess::nullDevice());
    install.start(CMAKE_PATH, {"--install", BUILD_DIR, "--prefix", "/usr"});
    // If the install hangs or fails, initTestCase fails and QTest runs none of the tests.
    QVERIFY(install.waitForFinished(60000));
    QCOMPARE(install.exitCode(), 0);
}

void TestInstall::the_tree_is_laid_out()
{
    // The link is relative, so the tree can move.
    const QFileInfo link(usr() + "/bin/lumawell");
    QVERIFY(link.isSymLink());
    // The resolved target is the real binary under lib/lumawell.
    QCOMPARE(QFile::symLinkTarget(link.filePath()), usr() + "/lib/lumawell/lumawell");
    QCOMPARE(QDir(usr() + "/bin").relativeFilePath(link.symLinkTarget()), "../lib/lumawell/lumawell");
    QVERIFY(QFileInfo(usr() + "/lib/lumawell/lumawell").isExecutable());
    QVERIFY(QFileInfo::exists(usr() + "/lib/lumawell/locale.ini"));
    QVERIFY(QFileInfo::exists(usr() + "/lib/lumawell/locale/de-DE.ini"));
    for (const QString& id : plugin_ids)
        QVERIFY2(QFileInfo::exists(usr() + "/lib/lumawell/plugins/" + id + "/lib" + id + ".so"), qPrintable(id));

    // Each PNG is loaded and must have the size its folder names: the 48x48 folder must hold a 48
    // by 48 image. A missing file loads as a null image and fails the comparison.
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QImage icon(QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/io.ostrand.lumawell.png")
                              .arg(usr()).arg(size));
        QCOMPARE(icon.size(), QSize(size, size));
    }
    QVERIFY(QFileInfo::exists(usr() + "/share/icons/hicolor/scalable/apps/io.ostrand.lumawell.svg"));
    // Only a marker word is looked for, not the whole rule.
    QVERIFY(read_all(usr() + "/lib/udev/rules.d/70-lumawell-uinput.rules").contains("uinput"));
    QVERIFY(read_all(usr() + "/share/doc/lumawell/copyright").contains("License: GPL-3.0-or-later"));
}

void TestInstall::the_desktop_checkers_accept_it_data()
{
    // Each row names a checker program found through PATH, its own arguments, and the file to
    // check relative to usr().
    QTest::addColumn<QString>("checker");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList()
                                   << "share/applications/io.ostrand.lumawell.desktop";
    QTest::newRow("metainfo") << "appstreamcli" << QStringList({"validate", "--no-net"})
                              << "share/metainfo/io.ostrand.lumawell.metainfo.xml";
}

void TestInstall::the_desktop_checkers_accept_it()
{
    QFETCH(QString, checker);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    // The absolute file path goes last, as in appstreamcli validate --no-net followed by that
    // path.
    check.start(checker, arguments << usr() + '/' + file);
    QVERIFY(check.waitForFinished(30000));
    const QByteArray said = check.readAll();
    // On failure the message is the checker's merged output.
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0, said.constData());
    // The entry starts what the link names, with the icon installed above.
    if (file.endsWith(".desktop")) {
        // In INI format the group "Desktop Entry" and its keys read as "Desktop Entry/Exec".
        const QSettings entry(usr() + '/' + file, QSettings::IniFormat);
        QCOMPARE(entry.value("Desktop Entry/Exec").toString(), "lumawell");
        QCOMPARE(entry.value("Desktop Entry/Icon").toString(), "io.ostrand.lumawell");
    } else {
        QVERIFY(read_all(usr() + '/' + file).contains("<project_license>GPL-3.0-or-later<"));
    }
}

void TestInstall::the_program_starts_runs_a_rack_and_stops_cleanly()
{
    User user(root_.path(), runtime_.path());
    const QString watched = user.home() + "/watched.txt";
    const QString output = user.home() + "/out.txt";
    write_file(watched, {});
    const QString project = user.home() + "/show.luma";
    // The project's one rack holds a file-watching node linked to a text-writing node. A change of
    // the watched file is read under the key text, and the writer writes "{text}!" to out.txt, so
    // "hello" comes out as "hello!".
    write_file(project, QStringLiteral(
        "<project version=\"1\"><rack id=\"00000000-0000-0000-0000-0000000000f1\" name=\"Show\">"
        "<node>00000000-0000-0000-0000-00000000000a</node></rack>"
        "<node id=\"00000000-0000-0000-0000-00000000000a\" component=\"io.ostrand.onfilechanged\">"
        "<prop key=\"!path\" type=\"string\">%1</prop><prop key=\"key\" type=\"string\">text</prop>"
        "<node>00000000-0000-0000-0000-00000000000b</node></node>"
        "<node id=\"00000000-0000-0000-0000-00000000000b\" component=\"io.ostrand.writetext\">"
        "<prop key=\"!path\" type=\"string\">%2</prop><prop key=\"!value\" type=\"string\">{text}!</prop>"
        "</node></project>").arg(watched, output).toUtf8());
    // LastOpenPath makes the program reopen show.luma at start; the value must still be there
    // after shut-down.
    QSettings(user.data() + "/settings.ini", QSettings::IniFormat).setValue("LastOpenPath", project);

    QProcess& program = user.start();
    QTRY_VERIFY_WITH_TIMEOUT(user.started(1), 60000);
    // Found in the install tree, through the link.
    for (const QString& id : plugin_ids)
        QVERIFY2(user.log().contains("Found plugin " + id + ": "), qPrintable(id));
    // The reopened project runs: a change of the watched file is written out by the rack. The
    // node starts watching in its first page pass, just after start-up, so keep changing the
    // file until the rack answers.
    QElapsedTimer waited;
    waited.start();
    // Each round writes the same content again. The loop ends when out.txt reads "hello!" or after
    // 60 seconds, whichever comes first.
    while (read_all(output) != "hello!" && waited.elapsed() < 60000) {
        write_file(watched, "hello");
        QTest::qWait(300);
    }
    QCOMPARE(QString::fromUtf8(read_all(output)), QString("hello!"));

    program.terminate(); // SIGTERM: the normal shut-down path
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // The first two non-empty lines are the version and Qt banners, and the last is the shut-down
    // line.
    const QStringList lines = user.log().split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.first().contains("Lumawell 0.9.4 (64-bit) on "));
    QVERIFY(lines.at(1).contains(QStringLiteral("Compiled on Qt %1, running on Qt").arg(QT_VERSION_STR)));
    QVERIFY(lines.last().endsWith("Shutting down with exit code 0, call again soon!"));
    QVERIFY(!user.log().contains("DEBUG"));
    QSettings settings(user.data() + "/settings.ini", QSettings::IniFormat);
    // A non-empty geometry shows that the window state was saved on the way out.
    QVERIFY(!settings.value("MainWindow/Geometry").toByteArray().isEmpty());
    QCOMPARE(settings.value("LastOpenPath").toString(), project);
}

void TestInstall::a_second_start_shows_the_first()
{
    User user(root_.path(), runtime_.path());
    QProcess& first = user.start();
    QTRY_VERIFY_WITH_TIMEOUT(user.started(1), 60000);

    // The second start shares the first one's home and runtime folder, so it is expected to hand
    // off and exit with 0.
    QProcess& second = user.start();
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // log() reads the files of both processes together, so both sides of the hand-off show in one
    // text.
    QTRY_VERIFY_WITH_TIMEOUT(user.log().contains("Another start asked to show the window; it is shown"), 10000);
    QVERIFY(user.log().contains("Lumawell already runs for this user; asked it to show its window"));
    // Plugins initialised once shows the second start never ran the full start-up.
    QCOMPARE(user.log().count("Initializing all plugins"), 1);

    // Another user's data folder is another instance, though the runtime folder is shared.
    User other(root_.path(), runtime_.path());
    QProcess& theirs = other.start();
    QTRY_VERIFY_WITH_TIMEOUT(other.started(1), 60000);
    // No "asked" line shows the other user's start did not hand off, though it met the same
    // runtime folder.
    QVERIFY(!other.log().contains("asked"));

    // Only the two running instances are stopped, since the second start has already exited.
    for (QProcess* program : {&first, &theirs}) {
        program->terminate();
        QVERIFY(program->waitForFinished(60000));
        QCOMPARE(program->exitCode(), 0);
    }
    // Exactly one hand-off is logged across the whole run.
    QCOMPARE(user.log().count("Another start asked"), 1);
}

void TestInstall::a_crashed_start_does_not_block_the_next()
{
    User user(root_.path(), runtime_.path());
    QProcess& crashed = user.start();
    QTRY_VERIFY_WITH_TIMEOUT(user.started(1), 60000);
    ::kill(pid_t(crashed.processId()), SIGKILL);
    QVERIFY(crashed.waitForFinished(10000));
    // Its socket stays behind.
    QVERIFY(!QDir(runtime_.path()).isEmpty(QDir::System | QDir::NoDotAndDotDot));

    // This start must find the stale socket and still start instead of handing off.
    QProcess& next = user.start();
    // The count is 2 because the crashed start's log lines stay in the same data folder.
    QTRY_VERIFY_WITH_TIMEOUT(user.started(2), 60000);
    QVERIFY(!user.log().contains("already runs"));
    next.terminate();
    QVERIFY(next.waitForFinished(60000));
    QCOMPARE(next.exitCode(), 0);
}

// The test itself needs no GUI, while the program under test draws offscreen.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
