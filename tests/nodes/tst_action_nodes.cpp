// The web request and run program kinds in racks read from project documents, against a
// real HTTP server on 127.0.0.1 and real programs.
#include "node_rig.h"

#include "http_test_server.h"
#include "log_capture.h"
#include "nodes/event_text.h"
#include "nodes/secret_mask.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace luma;
using test::HttpAnswer;
using test::HttpTestServer;
using test::NodeRig;

namespace {

const char* const method_names[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};

test::NodeSpec web_node(const QString& url, QList<QStringList> more = {}, const QString& name = "Web")
{
    more.prepend({"url", "string", url});
    return {name, "io.ostrand.webrequest", more};
}

// The keys the probe after node saw, those starting with prefix.
QStringList keys_after(const NodeRig& rig, const QString& prefix = "web ")
{
    return rig.last_keys.value("After").filter(QRegularExpression('^' + prefix));
}

// An executable shell script at path.
bool write_script(const QString& path, const QByteArray& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + body) < 0)
        return false;
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

test::NodeSpec program_node(const QString& program, QList<QStringList> more = {}, const QString& name = "Run")
{
    more.prepend({"program", "string", program});
    return {name, "io.ostrand.runprogram", more};
}

bool process_exists(const QByteArray& pid)
{
    return !pid.trimmed().isEmpty() && QFile::exists("/proc/" + pid.trimmed());
}

} // namespace

class TestActionNodes : public QObject {
    Q_OBJECT
private slots:
    void bounded_text_data();
    void bounded_text();
    void masks_data();
    void masks();
    void web_methods_data();
    void web_methods();
    void web_json_fields();
    void web_failures_data();
    void web_failures();
    void web_body_is_cut();
    void web_log_keeps_secrets_out();
    void program_arguments_arrive_unchanged_data();
    void program_arguments_arrive_unchanged();
    void program_output_is_cut();
    void program_time_limit_ends_it_and_its_children();
    void program_not_waited_for_runs_on();
    void program_missing_data();
    void program_missing();
};

void TestActionNodes::bounded_text_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("fits") << QByteArray("abc") << 5 << QByteArray("abc");
    QTest::newRow("ascii cut") << QByteArray("abcdef") << 4 << QByteArray("abcd");
    QTest::newRow("two-byte whole") << QByteArray("a\xC3\xA9") << 3 << QByteArray("a\xC3\xA9");
    QTest::newRow("two-byte split") << QByteArray("ab\xC3\xA9") << 3 << QByteArray("ab");
    QTest::newRow("three-byte split") << QByteArray("a\xE2\x82\xAC") << 3 << QByteArray("a");
    QTest::newRow("four-byte split") << QByteArray("\xF0\x9F\x98\x80x") << 3 << QByteArray();
    QTest::newRow("four-byte whole") << QByteArray("\xF0\x9F\x98\x80x") << 4 << QByteArray("\xF0\x9F\x98\x80");
}

void TestActionNodes::bounded_text()
{
    QFETCH(QByteArray, text);
    QFETCH(int, limit);
    QFETCH(QByteArray, kept);
    // Whole and in single bytes, as answers and output arrive.
    QByteArray whole;
    nodes::append_bounded(whole, text, limit);
    QCOMPARE(nodes::whole_characters(whole), kept);
    QByteArray bytewise;
    for (char c : text)
        nodes::append_bounded(bytewise, QByteArrayView(&c, 1), limit);
    QCOMPARE(nodes::whole_characters(bytewise), kept);
}

void TestActionNodes::masks_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("logged");

    QTest::newRow("plain") << "https://example.com/hook?user=ann" << QByteArray("https://example.com/hook?user=ann");
    QTest::newRow("token") << "https://example.com/a?token=abc&x=1" << QByteArray("https://example.com/a?token=***&x=1");
    QTest::newRow("access_token") << "http://h/a?access_token=abc" << QByteArray("http://h/a?access_token=***");
    QTest::newRow("api key") << "http://h/a?apiKey=abc&KEY=d" << QByteArray("http://h/a?apiKey=***&KEY=***");
    QTest::newRow("client secret") << "http://h/a?client_secret=s3" << QByteArray("http://h/a?client_secret=***");
    QTest::newRow("password in address") << "http://bob:hunter2@h/a" << QByteArray("http://bob:***@h/a");
    QTest::newRow("encoded value") << "http://h/a?token=a%26b&q=x%20y" << QByteArray("http://h/a?token=***&q=x%20y");
}

void TestActionNodes::masks()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, logged);
    QCOMPARE(nodes::masked_url(QUrl(url)), logged);
    QCOMPARE(nodes::masked_header("Authorization", "Bearer abc"), QByteArray("Authorization: ***"));
    QCOMPARE(nodes::masked_header("X-Api-Key", "abc"), QByteArray("X-Api-Key: ***"));
    QCOMPARE(nodes::masked_header("Cookie", "id=1"), QByteArray("Cookie: ***"));
    QCOMPARE(nodes::masked_header("Accept", "text/plain"), QByteArray("Accept: text/plain"));
}

void TestActionNodes::web_methods_data()
{
    QTest::addColumn<int>("method");
    for (int i = 0; i < 5; ++i)
        QTest::newRow(method_names[i]) << i;
}

void TestActionNodes::web_methods()
{
    QFETCH(int, method);
    HttpTestServer server;
    QVERIFY(server.listen());
    server.answer("/hook", {201, R"({"ok":true})"});
    NodeRig rig({{"R", {
        web_node(server.base_url() + "/hook?user={user}", {
            {"method", "int", QString::number(method)},
            {"headers", "string", "X-User: {user}\nX-Quote: say \"{msg}\"\n\nnot a header"},
            {"body", "string", R"(\{"text":"{msg}"\})"},
            {"content type", "string", "application/json; charset=utf-8"},
        }),
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Web"), QString(method_names[method]) + " 127.0.0.1");
    rig.post("R", "e1", {{"user", "Ann Lee"}, {"msg", "a \"\xC3\xA9\"\nb"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));

    QCOMPARE(server.requests.size(), 1);
    const test::RecordedRequest& request = server.requests.first();
    QCOMPARE(request.method, QByteArray(method_names[method]));
    QCOMPARE(request.url.path(), "/hook");
    QCOMPARE(request.url.query(QUrl::FullyDecoded), "user=Ann Lee");
    QCOMPARE(request.headers.value("x-user"), "Ann Lee");
    // A line break from the event would start a header of its own.
    QCOMPARE(request.headers.value("x-quote"), "say \"a \"\xC3\xA9\" b\"");
    QVERIFY(request.headers.value("user-agent").startsWith("Lumawell/"));
    if (method == 0) {
        // GET sends no body, whatever the body field holds.
        QCOMPARE(request.body, QByteArray());
        QVERIFY(!request.headers.contains("content-type"));
    } else {
        // In a JSON body the value is JSON string text.
        QCOMPARE(request.body, QByteArray("{\"text\":\"a \\\"\xC3\xA9\\\"\\nb\"}"));
        QCOMPARE(request.headers.value("content-type"), "application/json; charset=utf-8");
    }
    QCOMPARE(keys_after(rig), QStringList({"web status=201", "web error=", "web body={\"ok\":true}",
                                           "web json ok=true"}));
    // The event's own keys are still there, in front.
    QCOMPARE(rig.keys.first().first(), "id=e1");
}

void TestActionNodes::web_json_fields()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    server.answer("/j", {200, R"({"name":"Ann","n":5,"half":0.5,"tenth":0.1,"yes":false,"none":null,"o":{"k":[1,"x"]},"list":[1,2]})"});
    server.answer("/text", {200, R"({"a":1})", {"Content-Type: text/plain"}});
    server.answer("/array", {200, R"([{"a":1}])"});
    NodeRig rig({{"R", {
        web_node(server.base_url() + "{path}"),
        {"After", "test.pass"},
    }}});
    rig.post("R", "json", {{"path", "/j"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));
    QCOMPARE(keys_after(rig, "web json "), QStringList({
        "web json half=0.5", "web json list=[1,2]", "web json n=5", "web json name=Ann",
        "web json none=", "web json o={\"k\":[1,\"x\"]}", "web json tenth=0.1", "web json yes=false"}));
    // Only a JSON object answer has fields.
    for (const char* path : {"/text", "/array"}) {
        rig.post("R", path, {{"path", path}});
        QVERIFY(rig.wait_for([&] { return rig.log.last().endsWith(path); }));
        QCOMPARE(keys_after(rig, "web json "), QStringList());
        QCOMPARE(keys_after(rig, "web status").value(0), "web status=200");
    }
}

void TestActionNodes::web_failures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("body");

    QTest::newRow("time-out") << "{base}/held" << "0" << "Timed out after 0.5 s" << "";
    QTest::newRow("refused") << "{closed}/x" << "0" << "*refused*" << "";
    QTest::newRow("server error") << "{base}/broken" << "500" << "" << "oops";
    QTest::newRow("not found") << "{base}/nothing" << "404" << "" << "";
    QTest::newRow("other scheme") << "file:///etc/passwd" << "0" << "Not an http or https address" << "";
    QTest::newRow("empty address") << "" << "0" << "Not an http or https address" << "";
}

void TestActionNodes::web_failures()
{
    QFETCH(QString, address);
    QFETCH(QString, status);
    QFETCH(QString, error);
    QFETCH(QString, body);
    HttpTestServer server;
    QVERIFY(server.listen());
    server.held << "/held";
    server.answer("/broken", {500, "oops", {"Content-Type: text/plain"}});
    server.answer("/nothing", {404, ""});
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString closed_url = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    NodeRig rig({{"R", {
        web_node(address, {{"timeout", "float", "0.5"}}),
        {"After", "test.pass"},
    }}});
    test::LogCapture log;
    rig.post("R", "e1", {{"base", server.base_url().toUtf8()}, {"closed", closed_url.toUtf8()}});
    // Every outcome passes the event on.
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    const QStringList keys = keys_after(rig);
    QCOMPARE(keys.value(0), "web status=" + status);
    QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression("web error=" + error),
                                QRegularExpression::CaseInsensitiveOption).match(keys.value(1)).hasMatch(),
             qPrintable(keys.value(1)));
    QCOMPARE(keys.value(2), "web body=" + body);
    // A failure is one warning; an answer, whatever its status, none.
    QVERIFY2(log.lines.size() == (error.isEmpty() ? 0 : 1), qPrintable(log.lines.join('\n')));
}

void TestActionNodes::web_body_is_cut()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    // Two-byte characters from an odd offset: the limit falls inside one.
    const QByteArray big = "x" + QByteArray("\xC3\xA9").repeated(60 * 1024);
    server.answer("/big", {200, big, {"Content-Type: text/plain"}});
    NodeRig rig({{"R", {web_node(server.base_url() + "/big"), {"After", "test.pass"}}}});
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));
    const QString body = keys_after(rig, "web body").value(0).mid(9);
    const QByteArray bytes = body.toUtf8();
    QCOMPARE(bytes.size(), nodes::event_text_limit - 1);
    QVERIFY(big.startsWith(bytes));
}

void TestActionNodes::web_log_keeps_secrets_out()
{
    HttpTestServer server;
    QVERIFY(server.listen());
    NodeRig rig({{"R", {
        web_node(server.base_url() + "/hook?token={token}&user=ann", {
            {"headers", "string", "Authorization: Bot {token}\nX-Api-Key: {token}\nAccept: */*"},
        }),
        web_node("http://bob:{token}@127.0.0.1:1/x?secret={token}", {}, "Refused"),
        {"After", "test.pass"},
    }}});
    test::LogCapture log(QtDebugMsg);
    rig.post("R", "e1", {{"token", "s3cr3t-value"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    const QString all = log.lines.join('\n');
    QVERIFY2(!all.contains("s3cr3t"), qPrintable(all));
    QVERIFY2(all.contains("Authorization: ***"), qPrintable(all));
    QVERIFY2(all.contains("X-Api-Key: ***"), qPrintable(all));
    QVERIFY2(all.contains("Accept: */*"), qPrintable(all));
    QVERIFY2(all.contains("/hook?token=***&user=ann answered 200"), qPrintable(all));
    QVERIFY2(all.contains("http://bob:***@127.0.0.1:1/x?secret=*** failed"), qPrintable(all));
    // Only the host is on screen.
    QCOMPARE(rig.node_name("Web"), "GET 127.0.0.1");
}

void TestActionNodes::program_arguments_arrive_unchanged_data()
{
    QTest::addColumn<bool>("own_folder");
    QTest::newRow("program's folder") << false;
    QTest::newRow("chosen folder") << true;
}

void TestActionNodes::program_arguments_arrive_unchanged()
{
    QFETCH(bool, own_folder);
    QTemporaryDir dir;
    QTemporaryDir other;
    const QString script = dir.filePath("echo args.sh");
    QVERIFY(write_script(script, "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\npwd\nexit 3\n"));
    NodeRig rig({{"R", {
        program_node(script, {
            {"arguments", "string",
             "two  words\n\"quoted\" and 'single'\n{msg}\n*\n\n{missing}\n$HOME"},
            {"wait", "bool", "true"},
            {"folder", "string", own_folder ? other.path() : QString()},
        }),
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Run"), "Run echo args.sh and wait");
    rig.post("R", "e1", {{"msg", "; touch injected && echo $(id)"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    // No shell: quotes, spaces, globs and substitutions arrive as typed; an empty line is no
    // argument, an empty expression result is one.
    const QString folder = QDir(own_folder ? other.path() : dir.path()).canonicalPath();
    QCOMPARE(keys_after(rig, "program "), QStringList({
        "program exit code=3",
        "program output=[two  words]\n[\"quoted\" and 'single']\n[; touch injected && echo $(id)]\n[*]\n[]\n[$HOME]\n" + folder + "\n"}));
    QVERIFY(!QFile::exists(dir.filePath("injected")));
}

void TestActionNodes::program_output_is_cut()
{
    QTemporaryDir dir;
    const QString script = dir.filePath("loud");
    QVERIFY(write_script(script, "head -c 200000 /dev/zero | tr '\\0' a\n"));
    NodeRig rig({{"R", {program_node(script, {{"wait", "bool", "true"}}), {"After", "test.pass"}}}});
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    const QStringList keys = keys_after(rig, "program ");
    QCOMPARE(keys.value(0), "program exit code=0");
    QCOMPARE(keys.value(1), "program output=" + QString(nodes::event_text_limit, 'a'));
}

void TestActionNodes::program_time_limit_ends_it_and_its_children()
{
    QTemporaryDir dir;
    const QString script = dir.filePath("sleeper");
    QVERIFY(write_script(script, "echo started\nsleep 120 &\necho $! > child\nwait\necho never\n"));
    NodeRig rig({{"R", {
        program_node(script, {{"wait", "bool", "true"},
                              {"time limit", "float", "1"}}),
        {"After", "test.pass"},
    }}});
    test::LogCapture log;
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 60000));
    QCOMPARE(keys_after(rig, "program "), QStringList({"program exit code=-1", "program output=started\n"}));
    QCOMPARE(log.lines, QStringList({"Run program: " + script + " passed its time limit of 1 s and was ended"}));
    // What the program started ends with it.
    QFile child(dir.filePath("child"));
    QVERIFY(child.open(QIODevice::ReadOnly));
    const QByteArray pid = child.readAll();
    QVERIFY(rig.wait_for([&] { return !process_exists(pid); }, 30000));
}

void TestActionNodes::program_not_waited_for_runs_on()
{
    QTemporaryDir dir;
    const QString script = dir.filePath("later");
    // Bounded: it gives up after about ten seconds.
    QVERIFY(write_script(script, "i=0\nwhile [ ! -f go ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\necho \"$1\" > done\n"));
    NodeRig rig({{"R", {
        program_node(script, {{"arguments", "string", "{word}"}}),
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Run"), "Run later");
    rig.post("R", "e1", {{"word", "hello"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));
    // The event went on while the program still waits, and gained no keys.
    QCOMPARE(keys_after(rig, "program "), QStringList());
    QVERIFY(!QFile::exists(dir.filePath("done")));
    QFile go(dir.filePath("go"));
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();
    QVERIFY(rig.wait_for([&] { return QFile(dir.filePath("done")).size() > 0; }, 30000));
    QFile done(dir.filePath("done"));
    QVERIFY(done.open(QIODevice::ReadOnly));
    QCOMPARE(done.readAll(), "hello\n");
}

void TestActionNodes::program_missing_data()
{
    QTest::addColumn<bool>("wait");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("waiting") << true << QStringList({"program exit code=-1", "program output="});
    QTest::newRow("not waiting") << false << QStringList({"program exit code=-1"});
}

void TestActionNodes::program_missing()
{
    QFETCH(bool, wait);
    QFETCH(QStringList, keys);
    QTemporaryDir dir;
    const QString text = dir.filePath("text");
    QVERIFY(write_script(text, ""));
    QVERIFY(QFile::setPermissions(text, QFileDevice::ReadOwner));
    NodeRig rig({{"R", {
        program_node(dir.filePath("absent"), {{"wait", "bool", wait ? "true" : "false"}}),
        program_node(text, {{"wait", "bool", wait ? "true" : "false"}}, "NotExecutable"),
        {"After", "test.pass"},
    }}});
    test::LogCapture log;
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    QCOMPARE(keys_after(rig, "program "), keys);
    QCOMPARE(log.lines.size(), 2);
    QVERIFY2(log.lines.first().startsWith("Run program: " + dir.filePath("absent") + " could not be started"),
             qPrintable(log.lines.first()));
}

QTEST_MAIN(TestActionNodes)
#include "tst_action_nodes.moc"
