// The program without a window: the real executable started with no display at all, against
// the same program started with one. Both run a project of built-in nodes and a plugin's node,
// take the same rack firing from this user's command line socket and write the same file; the
// windowless one logs a plugin's message, keeps remote edits in the recovery file on SIGTERM
// and ends with 0.
#include "app/single_instance.h"
#include "support/windowless_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace luma;

namespace {

const QString write_id = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString keys_id = QStringLiteral("00000000-0000-0000-0000-0000000000a2");

// Show: a text writer that puts the event's "who" into a file, beside a Stream Deck key
// source (whose plugin starts its server for it).
QByteArray project_file(const QString& out)
{
    return QStringLiteral(
               "<project version=\"1\">"
               "<rack id=\"00000000-0000-0000-0000-0000000000f1\" name=\"Show\">"
               "<node>%1</node><node>%2</node></rack>"
               "<node id=\"%1\" component=\"io.ostrand.writetext\">"
               "<prop key=\"!path\" type=\"string\">%3</prop>"
               "<prop key=\"!value\" type=\"string\">hello {who}</prop></node>"
               "<node id=\"%2\" component=\"io.ostrand.streamdeck.onkeypressed\"/>"
               "</project>")
        .arg(write_id, keys_id, out)
        .toUtf8();
}

QByteArray preferences(const QList<std::pair<QString, QString>>& values)
{
    QByteArray text = "<preferences version=\"1\">";
    for (const auto& [key, value] : values)
        text += "<prop key=\"" + key.toUtf8() + "\" type=\"" + value.toUtf8() + "</prop>";
    return text + "</preferences>";
}

void write_file(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A port nothing listens on right now.
quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The process id of a process that has ended.
qint64 ended_process()
{
    QProcess ended;
    ended.start("sleep", {"30"});
    ended.waitForStarted(30000);
    const qint64 pid = ended.processId();
    ended.kill();
    ended.waitForFinished(30000);
    return pid;
}

// The program over a data folder of its own, its preferences and the project above written
// first; busy holds the port the Stream Deck plugin is told to use; marker names a start
// marker left in the data folder.
struct Program {
    Program(bool headless, const QTcpServer& busy, const QStringList& project = {},
            const QString& marker = {})
    {
        const QString data = home.filePath("share/Lumawell");
        write_file(data + "/plugins/io.ostrand.lumawell/prefs.xml",
                   preferences({{"updatecheck", "bool\">false"},
                                {"remoteport", "int\">" + QString::number(free_port())},
                                {"remotepassword", "string\">" + QString::fromLatin1(password)}}));
        write_file(data + "/plugins/io.ostrand.streamdeck/prefs.xml",
                   preferences({{"port", "int\">" + QString::number(busy.serverPort())}}));
        write_file(project_path(), project_file(out_path()));
        write_file(data + "/settings.ini",
                   "[General]\nLastOpenPath=" + project_path().toUtf8() + "\n");
        if (!marker.isEmpty())
            write_file(data + u'/' + marker, {});
        QDir().mkpath(home.filePath("run"));

        QProcessEnvironment environment = test::windowless_environment(home);
        if (!headless)
            environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(LUMAWELL, headless ? QStringList{"--headless"} + project : QStringList{});
    }

    ~Program()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }

    QString project_path() const { return home.filePath("show.luma"); }
    QString out_path() const { return home.filePath("out.txt"); }
    QString output()
    {
        said += QString::fromUtf8(process.readAll());
        return said;
    }
    // Waits for text in the output; false at the limit.
    bool wait_for_output(const QString& text)
    {
        QDeadlineTimer limit(120000);
        while (!output().contains(text) && !limit.hasExpired()
               && process.state() != QProcess::NotRunning)
            process.waitForReadyRead(200);
        return output().contains(text);
    }
    // Sends one request line over the command line's socket and returns the answer.
    QJsonObject request(const QString& type, const QJsonObject& data) const
    {
        qputenv("XDG_RUNTIME_DIR", home.filePath("run").toUtf8());
        const QString path = app::SingleInstance::socket_path_for(home.filePath("share/Lumawell"));
        qunsetenv("XDG_RUNTIME_DIR");
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(30000))
            return {};
        socket.write("request " + QJsonDocument(QJsonObject{{"type", type}, {"data", data}}).toJson(QJsonDocument::Compact) + '\n');
        QDeadlineTimer limit(60000);
        while (!socket.canReadLine() && !limit.hasExpired())
            socket.waitForReadyRead(200);
        return QJsonDocument::fromJson(socket.readLine()).object();
    }
    // Ends the program with SIGTERM; its exit code, or -1 when it did not end in time.
    int terminate()
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        output();
        return process.exitCode();
    }

    static constexpr const char* password = "correct horse battery";
    QTemporaryDir home;
    QProcess process;
    QString said;
};

} // namespace

class TestHeadless : public QObject {
    Q_OBJECT
private slots:
    void runs_the_racks_as_the_window_does_data();
    void runs_the_racks_as_the_window_does();
    void unsaved_remote_edits_go_to_the_recovery_file();
    void a_named_project_that_does_not_open_ends_the_run();
    void a_last_project_that_ended_the_last_start_is_not_reopened();
};

void TestHeadless::runs_the_racks_as_the_window_does_data()
{
    QTest::addColumn<bool>("headless");
    QTest::newRow("window") << false;
    QTest::newRow("no display") << true;
}

void TestHeadless::runs_the_racks_as_the_window_does()
{
    QFETCH(bool, headless);
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    Program program(headless, busy);
    QVERIFY(program.process.waitForStarted(30000));
    QVERIFY2(program.wait_for_output("Initialization complete"), qPrintable(program.output()));

    const QJsonObject answer = program.request("FireRack", {{"rack", "Show"}, {"values", QJsonObject{{"who", "shell"}}}});
    QVERIFY2(answer.value("ok").toBool(), qPrintable(QJsonDocument(answer).toJson()));
    QTRY_COMPARE_WITH_TIMEOUT(read_file(program.out_path()), QStringLiteral("hello shell"), 60000);

    if (headless) {
        QVERIFY2(program.output().contains("Opened " + program.project_path()), qPrintable(program.output()));
        // The plugin's message about the busy port is a log line, on standard output.
        QVERIFY2(program.wait_for_output("Message from io.ostrand.streamdeck:"), qPrintable(program.output()));
        // Where the remote control listens and where its password is, never the password.
        QVERIFY(program.output().contains("Remote control listens on 127.0.0.1:"));
        QVERIFY(program.output().contains("Remote control's password is kept in "
                                          + program.home.filePath("share/Lumawell/plugins/io.ostrand.lumawell/prefs.xml")));
    }
    QCOMPARE(program.terminate(), 0);
    const QString said = program.output();
    QVERIFY2(said.contains("Shutting down with exit code 0"), qPrintable(said));
    QVERIFY(!said.contains(Program::password));
    QVERIFY2(!said.contains("ERROR: AddressSanitizer") && !said.contains("runtime error"), qPrintable(said));
    // Nothing was edited: nothing to keep.
    QVERIFY(!QFileInfo::exists(program.home.filePath("show.recovered.luma")));
    // The log file holds what standard output showed.
    if (headless) {
        const QDir logs(program.home.filePath("share/Lumawell/logs"));
        const QStringList files = logs.entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(read_file(logs.filePath(files.first())).contains("Message from io.ostrand.streamdeck:"));
    }
}

void TestHeadless::unsaved_remote_edits_go_to_the_recovery_file()
{
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    Program program(true, busy);
    QVERIFY(program.process.waitForStarted(30000));
    QVERIFY2(program.wait_for_output("Initialization complete"), qPrintable(program.output()));

    const QJsonObject answer = program.request(
        "SetProperty", {{"node", write_id}, {"key", "!value"}, {"value", "edited {who}"}});
    QVERIFY2(answer.value("ok").toBool(), qPrintable(QJsonDocument(answer).toJson()));
    QCOMPARE(program.terminate(), 0);

    const QString recovered = read_file(program.home.filePath("show.recovered.luma"));
    QVERIFY2(recovered.contains("edited {who}"), qPrintable(program.output()));
    QVERIFY(program.output().contains("Kept the unsaved changes in " + program.home.filePath("show.recovered.luma")));
    // The project's own file is untouched.
    QVERIFY(read_file(program.project_path()).contains("hello {who}"));
}

void TestHeadless::a_named_project_that_does_not_open_ends_the_run()
{
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir elsewhere;
    const QString missing = elsewhere.filePath("missing.luma");
    Program program(true, busy, {missing});
    QVERIFY(program.process.waitForStarted(30000));
    QVERIFY(program.process.waitForFinished(120000));
    QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.process.exitCode(), 1);
    const QString said = program.output();
    QVERIFY2(said.contains("Can't open " + missing + ": the file cannot be read: "), qPrintable(said));
    // Not the last project instead: the user named another one.
    QVERIFY2(!said.contains("Opened "), qPrintable(said));
}

void TestHeadless::a_last_project_that_ended_the_last_start_is_not_reopened()
{
    QTcpServer busy;
    QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
    Program program(true, busy, {}, "reopening-" + QString::number(ended_process()));
    QVERIFY(program.process.waitForStarted(30000));
    QVERIFY2(program.wait_for_output("Initialization complete"), qPrintable(program.output()));
    const QString said = program.output();
    QVERIFY2(said.contains("Not reopening " + program.project_path()
                           + ": the last start ended while opening it"),
             qPrintable(said));
    QVERIFY(said.contains("Running an empty project"));
    QVERIFY(!said.contains("Opened "));
    QCOMPARE(program.terminate(), 0);
    // The marker went, and the project is no longer the last one: the next start opens none.
    const QString data = program.home.filePath("share/Lumawell");
    QCOMPARE(QDir(data).entryList({"reopening-*"}), QStringList());
    QVERIFY(!read_file(data + "/settings.ini").contains("LastOpenPath"));
}

QTEST_GUILESS_MAIN(TestHeadless)
#include "tst_headless.moc"
