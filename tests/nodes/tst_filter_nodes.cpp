// The filter, operator and file kinds in racks read from project documents.
#include "node_rig.h"

#include "engine/event_handle.h"
#include "nodes/filter_nodes.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace luma;
using test::NodeRig;

namespace {

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TestFilterNodes : public QObject {
    Q_OBJECT
private slots:
    void comparisons_data();
    void comparisons();
    void compare_gates_its_children();
    void evaluate_writes_the_template();
    void read_text_fills_a_key();
    void write_text_overwrites_with_platform_line_ends();
    void file_changed_fires_with_or_without_contents();
    void file_changed_survives_save_by_rename();
};

void TestFilterNodes::comparisons_data()
{
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("passes");

    QTest::newRow("is exact") << 0u << QByteArray("abc") << 0.0 << 0.0 << true;
    QTest::newRow("is case") << 0u << QByteArray("ABC") << 0.0 << 0.0 << false;
    QTest::newRow("is trailing space") << 0u << QByteArray("abc ") << 0.0 << 0.0 << false;
    QTest::newRow("is not") << 1u << QByteArray("abd") << 0.0 << 0.0 << true;
    QTest::newRow("equal") << 2u << QByteArray("3.0") << 3.0 << 0.0 << true;
    QTest::newRow("not equal nan") << 3u << QByteArray("nan") << 3.0 << 0.0 << true;
    QTest::newRow("equal nan") << 2u << QByteArray("nan") << 3.0 << 0.0 << false;
    QTest::newRow("gt 11") << 4u << QByteArray("11") << 10.0 << 0.0 << true;
    QTest::newRow("gt prefix") << 4u << QByteArray("11xyz") << 10.0 << 0.0 << true;
    QTest::newRow("gt leading space") << 4u << QByteArray(" 12") << 10.0 << 0.0 << true;
    QTest::newRow("gt word is zero") << 4u << QByteArray("abc") << 10.0 << 0.0 << false;
    QTest::newRow("gt infinity") << 4u << QByteArray("inf") << 10.0 << 0.0 << true;
    QTest::newRow("gte equal") << 5u << QByteArray("10") << 10.0 << 0.0 << true;
    QTest::newRow("lt") << 6u << QByteArray("-1e3") << 0.0 << 0.0 << true;
    QTest::newRow("lte") << 7u << QByteArray("0x10") << 16.0 << 0.0 << true;
    QTest::newRow("between low end") << 8u << QByteArray("1") << 1.0 << 5.0 << true;
    QTest::newRow("between high end") << 8u << QByteArray("5") << 1.0 << 5.0 << true;
    QTest::newRow("between reversed") << 8u << QByteArray("3") << 5.0 << 1.0 << false;
    QTest::newRow("index outside") << 9u << QByteArray("3") << 0.0 << 10.0 << false;
    QTest::newRow("comma is not a point") << 2u << QByteArray("1,5") << 1.0 << 0.0 << true;
}

void TestFilterNodes::comparisons()
{
    QFETCH(uint, type);
    QFETCH(QByteArray, value);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, passes);
    QCOMPARE(nodes::compare_passes(type, value.constData(), "abc", a, b), passes);
}

void TestFilterNodes::compare_gates_its_children()
{
    NodeRig rig({{"R", {
        {"Compare", "io.ostrand.compare", {{"!property", "string", "n"}, {"comparetype", "int", "4"},
                                           {"!num a", "float", "10"}},
         {{"Body", "test.pass"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Compare"), "n > 10");
    rig.post("R", "big", {{"n", "11"}});
    rig.post("R", "small", {{"n", "9"}});
    const auto last = rig.post("R", "keyless");
    QVERIFY(rig.wait_for([&] { return last->ref.loadRelaxed() == 1 && rig.log.size() == 2; }));
    QTest::qWait(50);
    // Passing: the body runs, then the sequence goes on; failing or key-less: it ends.
    QCOMPARE(rig.log, QStringList({"Body:event:big", "After:event:big"}));
}

void TestFilterNodes::evaluate_writes_the_template()
{
    NodeRig rig({{"R", {
        {"Evaluate", "io.ostrand.evaluate", {{"!key", "string", "greeting"}, {"!expr", "string", "Hi {user}"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Evaluate"), "greeting = Hi {user}");
    rig.post("R", "e1", {{"user", "Ann"}});
    QVERIFY(rig.wait_for([&] { return !rig.keys.isEmpty(); }));
    QCOMPARE(rig.keys.first(), QStringList({"id=e1", "user=Ann", "greeting=Hi Ann"}));
}

void TestFilterNodes::read_text_fills_a_key()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("chat.txt");
    QVERIFY(write_file(path, "line one\r\nline two\n"));
    NodeRig rig({{"R", {
        {"Read", "io.ostrand.readtext", {{"!path", "string", path}, {"!key", "string", "text"}}},
        {"Missing", "io.ostrand.readtext", {{"!path", "string", dir.filePath("none.txt")}, {"!key", "string", "other"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Read"), "Read chat.txt into text");
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return !rig.keys.isEmpty(); }));
    // Text mode: the file's line ends come in as "\n"; a missing file changes nothing.
    QCOMPARE(rig.keys.first(), QStringList({"id=e1", "text=line one\nline two\n"}));
}

void TestFilterNodes::write_text_overwrites_with_platform_line_ends()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    NodeRig rig({{"R", {
        {"Write", "io.ostrand.writetext", {{"!path", "string", path}, {"!value", "string", "{a}\n{b}"}}},
        {"After", "test.pass"},
    }}});
    QCOMPARE(rig.node_name("Write"), "Write out.txt");
    rig.post("R", "e1", {{"a", "first"}, {"b", "second"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));
    QCOMPARE(read_file(path), QByteArray("first\nsecond"));
    rig.post("R", "e2", {{"a", "x"}, {"b", "y"}});
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 2; }));
    QCOMPARE(read_file(path), QByteArray("x\ny"));
    // The event passes on unchanged.
    QCOMPARE(rig.keys.last(), QStringList({"id=e2", "a=x", "b=y"}));
}

void TestFilterNodes::file_changed_fires_with_or_without_contents()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("watched.txt");
    QVERIFY(write_file(path, "one"));
    NodeRig rig({{"R", {
        {"Reading", "io.ostrand.onfilechanged", {{"!path", "string", path}, {"key", "string", "text"}},
         {{"ProbeReading", "test.pass"}}},
        {"Plain", "io.ostrand.onfilechanged", {{"!path", "string", path}, {"read", "bool", "false"}},
         {{"ProbePlain", "test.pass"}}},
    }}});
    QCOMPARE(rig.node_name("Reading"), "On watched.txt changed, into text");
    QCOMPARE(rig.node_name("Plain"), "On watched.txt changed");
    QVERIFY(write_file(path, "two"));
    QVERIFY(rig.wait_for([&] {
        return rig.last_keys.contains("ProbeReading") && rig.last_keys.contains("ProbePlain");
    }));
    QCOMPARE(rig.last_keys.value("ProbeReading"), QStringList({"file=" + path, "text=two"}));
    QCOMPARE(rig.last_keys.value("ProbePlain"), QStringList({"file=" + path}));
}

void TestFilterNodes::file_changed_survives_save_by_rename()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("scene.txt");
    QVERIFY(write_file(path, "v1"));
    NodeRig rig({{"R", {
        {"Watch", "io.ostrand.onfilechanged", {{"!path", "string", path}, {"key", "string", "text"}},
         {{"Probe", "test.pass"}}},
    }}});
    // Saved the way editors save: a new file renamed over the old one, twice.
    for (const QByteArray& contents : {QByteArray("v2"), QByteArray("v3")}) {
        const QString temporary = dir.filePath("scene.txt.tmp");
        QVERIFY(write_file(temporary, contents));
        QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY2(rig.wait_for([&] { return rig.last_keys.value("Probe").contains("text=" + contents); }),
                 contents.constData());
    }
    // Deleted, then written anew.
    QVERIFY(QFile::remove(path));
    QVERIFY(write_file(path, "v4"));
    QVERIFY(rig.wait_for([&] { return rig.last_keys.value("Probe").contains("text=v4"); }));
}

QTEST_MAIN(TestFilterNodes)
#include "tst_filter_nodes.moc"
