// Reading and writing project, preferences and clipboard documents.
#include "engine/rig.h"
#include "project/project_file.h"
#include "project/value_text.h"
#include "support/log_capture.h"

#include "model/id_mapper.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>

#include <sys/stat.h>

using namespace luma;
using namespace luma::project;
using model::PropertyValue;
using model::ValueKind;
using test::LogCapture;

// Registers PropertyValue as a Qt meta-type so it can serve as a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(luma::model::PropertyValue)

namespace {

// Fixed ids rather than fresh ones, so the expected error messages in the data rows can spell them
// out.
const QString a_id = QStringLiteral("00000000-0000-0000-0000-00000000000a");
const QString b_id = QStringLiteral("00000000-0000-0000-0000-00000000000b");
const QString r_id = QStringLiteral("00000000-0000-0000-0000-0000000000f1");

// Gives one key=kind:text entry per property, in the collection's own key order, joined by spaces.
// A single string comparison then checks order, kind and value at once, e.g. "a=string:saved
// b=int:1". Each key from key_order() is looked up with find() and dereferenced, so each listed
// key must be found.
QString properties_text(const model::PropertyCollection& properties)
{
    QStringList parts;
    for (const QString& key : properties.key_order()) {
        const PropertyValue& value = properties.find(key)->value();
        parts << key + '=' + kind_name(value.kind()) + ':' + value_to_text(value);
    }
    return parts.join(' ');
}

// Joins the child ids in stored order, without braces and separated by commas. A reordered child
// list therefore compares unequal.
QString children_text(const model::Children& children)
{
    QStringList ids;
    for (const QUuid& id : children.ids())
        ids << id.toString(QUuid::WithoutBraces);
    return ids.join(',');
}

// Everything of a project that a file keeps, in a comparable text.
QString describe(const model::Project& project)
{
    // Only racks listed in the profile are described, in profile order. Nodes are taken from the
    // whole node map, whether or not a rack reaches them.
    QStringList lines;
    for (const QUuid& id : project.profile().rack_ids()) {
        const model::Rack* rack = project.rack(id);
        lines << QStringLiteral("rack %1 '%2' %3 [%4]")
                     .arg(id.toString(QUuid::WithoutBraces), rack->name(),
                          rack->is_enabled() ? "on" : "off", children_text(rack->children()));
    }
    // The keys are sorted by their text, so two projects with the same nodes give the same
    // description whatever order nodes() returns its keys in.
    QList<QUuid> nodes = project.nodes().keys();
    std::sort(nodes.begin(), nodes.end(), [](const QUuid& a, const QUuid& b) {
        return a.toString() < b.toString();
    });
    for (const QUuid& id : nodes) {
        const model::Node* node = project.node(id);
        lines << QStringLiteral("node %1 %2 [%3] %4")
                     .arg(id.toString(QUuid::WithoutBraces), node->impl_id(),
                          children_text(node->children()), properties_text(node->properties()));
    }
    return lines.join('\n');
}

// Reads with a default-constructed IdMapper and returns read_project's code. The rows below expect
// 0 for success, 1 for a parse error, 2 for a load error, 3 for a version that is too old and 4
// for one that is too new.
int read(const QByteArray& document, model::Project& project)
{
    model::IdMapper identity;
    return read_project(document, project, identity);
}

// A rack holding a chain of nodes levels deep, each the only child of the one above; the
// definitions top down (the writer's order) or bottom up.
QByteArray chain_document(int levels, bool bottom_up)
{
    // Written with snprintf: a million levels must not take long to make.
    QByteArray document;
    // Each level's definition is at most 118 bytes: 62 for the opening tag, 36 for the child id, 6
    // for <node> and 14 for the two closing tags. The rack header (137) and </project> (10) fit in
    // the extra 200.
    document.reserve(qsizetype(levels) * 120 + 200);
    // The rack's single child is the node of level 0, whose id begins with 00000001.
    document += "<project version=\"1\"><rack id=\"" + r_id.toLatin1()
                + "\" name=\"Deep\"><node>00000001-0000-0000-0000-000000000000</node></rack>";
    // 160 bytes holds the longest definition (118) plus snprintf's terminating NUL.
    char node[160];
    for (int i = 0; i < levels; ++i) {
        // With bottom_up the leaf is defined first. For levels = 3 the loop visits levels 2, 1, 0,
        // so each reference points at a node defined earlier rather than later.
        const int level = bottom_up ? levels - 1 - i : i;
        // Level L gets the id L+1 in its first hex group and, unless it is the last level, one
        // child with id L+2. For levels = 2 this gives rack → 1 → 2, and node 2 has no child. A
        // million levels needs at most 0xF4241, which fits the eight hex digits.
        const int length = level + 1 < levels
            ? std::snprintf(node, sizeof node,
                            "<node id=\"%08x-0000-0000-0000-000000000000\" component=\"k\"><node>"
                            "%08x-0000-0000-0000-000000000000</node></node>", level + 1, level + 2)
            : std::snprintf(node, sizeof node,
                            "<node id=\"%08x-0000-0000-0000-000000000000\" component=\"k\"></node>",
                            level + 1);
        // snprintf's return value is the length written, so the text is appended without scanning
        // for the NUL.
        document.append(node, length);
    }
    return document + "</project>";
}

// The version is a string so rows can pass invalid text such as "x" as well as numbers out of
// range.
QString project_xml(const QString& body, const QString& version = "1")
{
    return QStringLiteral("<project version=\"%1\">%2</project>").arg(version, body);
}

// Component "k" is the default; the prefix test passes a dotted component to see keys prefixed
// with it.
QString node_xml(const QString& id, const QString& body, const QString& component = "k")
{
    return QStringLiteral("<node id=\"%1\" component=\"%2\">%3</node>").arg(id, component, body);
}

// A project with every value kind, three levels of nodes and a disabled rack, from a seed.
void fill_generated(model::Project& project, quint32 seed)
{
    // Values come from the seeded generator, so a seed's rows are repeatable. Ids come from
    // QUuid::createUuid and differ from run to run, so comparisons stay within one generated
    // project.
    QRandomGenerator random(seed);
    // QRandomGenerator::bounded excludes its upper bound, so numbers run from -999.99 to 999.98 in
    // steps of 0.01.
    const auto number = [&random] { return double(random.bounded(-99999, 99999)) / 100.0; };
    for (int r = 0; r < 3; ++r) {
        const QUuid rack_id = QUuid::createUuid();
        auto rack = std::make_unique<model::Rack>();
        // The name holds a quote, markup characters and a non-ASCII letter, so attribute escaping
        // and UTF-8 are exercised.
        rack->set_name(QStringLiteral("Rack \"%1\" <&> ü").arg(r));
        // Rack 1 is disabled and racks 0 and 2 are enabled, so the disabled attribute is written
        // and read back.
        rack->set_is_enabled(r != 1);
        model::Rack* rack_ptr = rack.get();
        project.add_rack(rack_id, std::move(rack));
        // Appended at the end, so profile order matches creation order.
        project.profile().insert(project.profile().size(), rack_id);
        // Lists the child lists a new node may join, each with its depth; at the start only the
        // rack's list is available.
        QList<std::pair<model::Children*, int>> parents{{&rack_ptr->children(), 0}};
        for (int n = 0; n < 12; ++n) {
            // The pair is copied out before parents may grow below. The Children pointers refer to
            // objects owned by the project or the rack, so growing the list leaves them valid.
            const auto [children, depth] = parents[random.bounded(parents.size())];
            const QUuid id = QUuid::createUuid();
            auto node = std::make_unique<model::Node>(QStringLiteral("io.example.kind%1").arg(n % 3));
            auto& props = node->properties();
            // Most keys carry the node's impl_id and a dot, the prefix the writer strips.
            // "!shared" is left unprefixed, the form the keys test shows being kept whole.
            const QString p = node->impl_id() + '.';
            // Created but never set, so it keeps the value find_or_create gives a new property.
            props.find_or_create(p + "none");
            props.find_or_create(p + "text")->set(PropertyValue::string("line\nwith <xml> & \"quotes\" ✓"));
            props.find_or_create("!shared")->set(PropertyValue::boolean(random.bounded(2)));
            props.find_or_create(p + "int")->set(PropertyValue::integer(int(random.generate())));
            props.find_or_create(p + "float")->set(PropertyValue::floating(number()));
            props.find_or_create(p + "vec2")->set(PropertyValue::vec2({number(), number()}));
            // 1e-5 forces the exponent form of float text, as in the "float small" row.
            props.find_or_create(p + "vec3")->set(PropertyValue::vec3({number(), number(), 1e-5}));
            props.find_or_create(p + "color")->set(PropertyValue::color({0.25, 0.5, 1}));
            // Between 0 and 39 random bytes, so an empty buffer can occur too.
            QByteArray bytes(int(random.bounded(40)), '\0');
            for (char& byte : bytes)
                byte = char(random.bounded(256));
            props.find_or_create(p + "buffer")->set(PropertyValue::buffer(bytes));
            // Each node refers to the rack it was generated under.
            props.find_or_create(p + "rack")->set(PropertyValue::rack(rack_id));
            // The pointer is taken before the unique_ptr is moved into the project. Only ownership
            // moves, so the Node and its children list stay where they are.
            model::Children* own = &node->children();
            project.add_node(id, std::move(node));
            children->insert(children->size(), id);
            // Only nodes at depth 0 or 1 become parents, so trees are at most three node levels
            // deep.
            if (depth < 2)
                parents.append({own, depth + 1});
        }
    }
}

} // namespace

class TestProject : public QObject {
    Q_OBJECT
private slots:
    void read_errors_data();
    void read_errors();
    void errors_carry_their_line();
    void values_to_text_data();
    void values_to_text();
    void bodies_refused_data();
    void bodies_refused();
    void disabled_attribute_data();
    void disabled_attribute();
    void keys_are_prefixed_on_read_and_stripped_on_write();
    void nodes_are_written_breadth_first();
    void saved_state_comes_first();
    void round_trip_keeps_everything_data();
    void round_trip_keeps_everything();
    void node_list_pastes_with_fresh_ids();
    void preferences_round_trip_and_order();
    void preferences_replace_the_file_whole();
    void preferences_unwritable_path_is_logged();
    void deep_trees_data();
    void deep_trees();
};

// Each row holds a document, the code read() must return, and the text the single log line must
// end with.
void TestProject::read_errors_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // A bodiless node definition, reused for the duplicate and two-parent rows.
    const QString ok_node = node_xml(a_id, "");
    QTest::newRow("empty") << "" << 1 << "can't find root tag";
    QTest::newRow("wrong root") << "<preferences version=\"1\"/>" << 1
        << "expected root <project>, got <preferences>";
    QTest::newRow("version missing") << "<project/>" << 1 << "attribute <project version> is missing";
    QTest::newRow("version x") << project_xml("", "x") << 1
        << "attribute <project version> has an invalid value";
    // Versions that parse but are out of range have their own codes: 3 below the supported version
    // and 4 above it.
    QTest::newRow("version 0") << project_xml("", "0") << 3
        << "project format is too old: expected a version at or above 1, got version 0";
    QTest::newRow("version 2") << project_xml("", "2") << 4
        << "project format is too new: expected a version at or below 1, got version 2";
    QTest::newRow("unknown child") << project_xml("<foo/>") << 1 << "expected <rack> or <node>, got <foo>";
    QTest::newRow("rack id") << project_xml("<rack id=\"nope\" name=\"\"/>") << 1
        << "attribute <rack id> has an invalid value";
    QTest::newRow("rack name") << project_xml("<rack id=\"" + r_id + "\"/>") << 1
        << "attribute <rack name> is missing";
    QTest::newRow("rack child") << project_xml("<rack id=\"" + r_id + "\" name=\"\"><prop/></rack>") << 1
        << "expected <node>, got <prop>";
    QTest::newRow("rack reference") << project_xml("<rack id=\"" + r_id + "\" name=\"\"><node>zz</node></rack>")
        << 1 << "<node> has an invalid body";
    QTest::newRow("node id") << project_xml("<node component=\"k\"/>") << 1
        << "attribute <node id> has an invalid value";
    QTest::newRow("node component") << project_xml("<node id=\"" + a_id + "\"/>") << 1
        << "attribute <node component> is missing";
    QTest::newRow("node child") << project_xml(node_xml(a_id, "<rack/>")) << 1
        << "expected <prop> or <node>, got <rack>";
    QTest::newRow("prop key") << project_xml(node_xml(a_id, "<prop type=\"int\">1</prop>")) << 1
        << "attribute <prop key> is missing";
    QTest::newRow("prop type") << project_xml(node_xml(a_id, "<prop key=\"x\" type=\"long\">1</prop>"))
        << 1 << "attribute <prop type> has an invalid value";
    QTest::newRow("prop with element") << project_xml(node_xml(a_id, "<prop key=\"x\" type=\"int\"><b/></prop>"))
        << 1 << "Expected character data.";
    // Duplicates are well-formed XML, so they fail while loading (code 2), and the message shows
    // the id in braces.
    QTest::newRow("duplicate node") << project_xml(ok_node + ok_node) << 2
        << "a node with the id {" + a_id + "} already exists";
    QTest::newRow("duplicate rack")
        << project_xml("<rack id=\"" + r_id + "\" name=\"a\"/><rack id=\"" + r_id + "\" name=\"b\"/>")
        << 2 << "a rack with the id {" + r_id + "} already exists";
    // Node a is listed both by the rack and by node b. The error is raised for a, whose definition
    // comes last.
    QTest::newRow("two parents")
        << project_xml("<rack id=\"" + r_id + "\" name=\"\"><node>" + a_id + "</node></rack>"
                       + node_xml(b_id, "<node>" + a_id + "</node>") + ok_node)
        << 2 << "node {" + a_id + "} is referenced by more than one parent";
    // a and b list each other; the cycle is reported at b, the later definition.
    QTest::newRow("own ancestor")
        << project_xml(node_xml(a_id, "<node>" + b_id + "</node>") + node_xml(b_id, "<node>" + a_id + "</node>"))
        << 2 << "node {" + b_id + "} is its own ancestor";
    QTest::newRow("own child") << project_xml(node_xml(a_id, "<node>" + a_id + "</node>")) << 2
        << "node {" + a_id + "} is its own ancestor";
    QTest::newRow("text after root") << project_xml("") + "junk" << 1
        << "Extra content at end of document.";
    QTest::newRow("second root") << project_xml("") + "<project/>" << 1
        << "Extra content at end of document.";
    QTest::newRow("unclosed") << "<project version=\"1\"><rack" << 1 << "Premature end of document.";
}

// Any failure must produce exactly one log line. Its prefix names the parsing stage for code 1 and
// the loading stage for codes 2 to 4, followed by the line number.
void TestProject::read_errors()
{
    QFETCH(QString, document);
    QFETCH(int, code);
    QFETCH(QString, message);
    LogCapture log;
    model::Project project;
    QCOMPARE(read(document.toUtf8(), project), code);
    QCOMPARE(log.lines.size(), 1);
    const QString stage = code == 1 ? "parsing" : "loading";
    QVERIFY2(log.lines[0].startsWith("(while " + stage + " project; line "), qPrintable(log.lines[0]));
    QVERIFY2(log.lines[0].endsWith(") " + message), qPrintable(log.lines[0]));
}

void TestProject::errors_carry_their_line()
{
    LogCapture log;
    model::Project project;
    const QByteArray document = "<?xml version=\"1.0\"?>\n<project version=\"1\">\n"
                                "  <node id=\"" + a_id.toUtf8() + "\" component=\"k\">\n"
                                "    <prop key=\"n\" type=\"int\">1.5</prop>\n"
                                "  </node>\n</project>\n";
    QCOMPARE(read(document, project), 1);
    QCOMPARE(log.lines, QStringList({"(while parsing project; line 4) <prop> has an invalid body"}));
}

// Columns: a value, its expected text, and the value expected after parsing that text back under
// the same kind.
void TestProject::values_to_text_data()
{
    QTest::addColumn<PropertyValue>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<PropertyValue>("read_back");

    // Builds a row whose read-back is the value itself.
    const auto same = [](const char* name, PropertyValue value, const QString& text) {
        QTest::newRow(name) << value << text << value;
    };
    same("string", PropertyValue::string("a, b ✓"), "a, b ✓");
    same("bool", PropertyValue::boolean(false), "false");
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so negating
    // it would not give an int.
    same("int", PropertyValue::integer(-2147483647 - 1), "-2147483648");
    // Floats are written with six significant digits and switch to exponent form at the extremes:
    // 1e-07 and 1.5e+06.
    same("float small", PropertyValue::floating(1e-7), "1e-07");
    same("float whole", PropertyValue::floating(1500000), "1.5e+06");
    // Seven significant digits round to six, so the read-back is 0.123457 and not the original
    // value.
    QTest::newRow("float six digits") << PropertyValue::floating(0.1234567) << "0.123457"
                                      << PropertyValue::floating(0.123457);
    same("vec2", PropertyValue::vec2({1.5, -2}), "1.5,-2");
    same("vec3", PropertyValue::vec3({1, 2, 3}), "1,2,3");
    same("color", PropertyValue::color({0.1, 0.2, 0.3}), "0.1,0.2,0.3");
    // Buffers are base64 text, and an empty buffer is an empty body.
    same("buffer", PropertyValue::buffer(QByteArray("\0\xff", 2)), "AP8=");
    same("buffer empty", PropertyValue::buffer({}), "");
    same("rack", PropertyValue::rack(QUuid(r_id)), r_id);
    same("rack none", PropertyValue::rack({}), "00000000-0000-0000-0000-000000000000");
}

void TestProject::values_to_text()
{
    QFETCH(PropertyValue, value);
    QFETCH(QString, text);
    QFETCH(PropertyValue, read_back);
    QCOMPARE(value_to_text(value), text);
    // value_from_text returns an optional that is empty for a body it refuses.
    const auto parsed = value_from_text(value.kind(), text);
    QVERIFY(parsed);
    // Compared by text too, since NaN-free values compare equal only when they are equal.
    QCOMPARE(value_to_text(*parsed), value_to_text(read_back));
    QVERIFY(*parsed == read_back);
}

// Each row is fed as the body of a <prop> of the given type; accepted says whether reading
// succeeds.
void TestProject::bodies_refused_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("int 1.5") << "int" << "1.5" << false;
    // One above the largest int, so the row checks range as well as form.
    QTest::newRow("int overflow") << "int" << "2147483648" << false;
    QTest::newRow("bool True") << "bool" << "True" << false;
    QTest::newRow("bool 1") << "bool" << "1" << false;
    QTest::newRow("float word") << "float" << "fast" << false;
    QTest::newRow("vec2 double comma") << "vec2" << "1,,2" << false;
    QTest::newRow("vec2 three parts") << "vec2" << "1,2,3" << false;
    QTest::newRow("vec3 two parts") << "vec3" << "1,2" << false;
    QTest::newRow("color trailing comma") << "color" << "1,2,3," << false;
    QTest::newRow("buffer garbage") << "buffer" << "!!!" << false;
    // An unreadable rack body is accepted without any log line.
    QTest::newRow("rack garbage is none") << "rack" << "not an id" << true;
    // A prop with an empty type attribute is accepted whatever its body.
    QTest::newRow("none ignores text") << "" << "anything" << true;
    QTest::newRow("string empty") << "string" << "" << true;
}

// Runs through read_preferences rather than the project reader. Code 0 must leave the log empty,
// and code 1 must log the invalid-body message.
void TestProject::bodies_refused()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    LogCapture log;
    model::PropertyCollection collection;
    const QString document = QStringLiteral("<preferences version=\"1\"><prop key=\"x\" type=\"%1\">%2</prop></preferences>")
                                 .arg(type, text);
    QCOMPARE(read_preferences(document.toUtf8(), collection), accepted ? 0 : 1);
    QCOMPARE(log.lines.isEmpty(), accepted);
    if (!accepted)
        QVERIFY(log.lines[0].endsWith("<prop> has an invalid body"));
}

// Any value except the empty string disables a rack, even "no"; an absent or empty attribute
// leaves it enabled.
void TestProject::disabled_attribute_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("absent") << "" << true;
    QTest::newRow("empty") << " disabled=\"\"" << true;
    QTest::newRow("disabled") << " disabled=\"disabled\"" << false;
    QTest::newRow("any text") << " disabled=\"no\"" << false;
}

// After reading, the project is written back. An enabled rack writes no disabled attribute at all,
// and a disabled one writes exactly disabled="disabled", where the word occurs twice.
void TestProject::disabled_attribute()
{
    QFETCH(QString, attribute);
    QFETCH(bool, enabled);
    model::Project project;
    QCOMPARE(read(project_xml("<rack id=\"" + r_id + "\" name=\"R\"" + attribute + "/>").toUtf8(), project), 0);
    QCOMPARE(project.rack(QUuid(r_id))->is_enabled(), enabled);
    const QByteArray written = project_document(project);
    QCOMPARE(written.contains("disabled=\"disabled\""), !enabled);
    QCOMPARE(written.count("disabled"), enabled ? 0 : 2);
}

void TestProject::keys_are_prefixed_on_read_and_stripped_on_write()
{
    model::Project project;
    // x appears twice, and !y has the leading mark that keeps a key from being prefixed.
    const QString body = "<prop key=\"x\" type=\"int\">1</prop><prop key=\"!y\" type=\"int\">2</prop>"
                         "<prop key=\"x\" type=\"int\">3</prop>";
    // With component io.example.k, x is stored as io.example.k.x and !y is stored as it stands.
    QCOMPARE(read(project_xml(node_xml(a_id, body, "io.example.k")).toUtf8(), project), 0);
    const model::Node* node = project.node(QUuid(a_id));
    // A repeated key keeps its first place; the last value wins.
    QCOMPARE(node->properties().key_order(), QStringList({"io.example.k.x", "!y"}));
    QCOMPARE(node->properties().find("io.example.k.x")->value(), PropertyValue::integer(3));

    // The node is put under a rack in the profile because the writer only writes nodes reachable
    // from a rack, as the breadth-first test shows.
    model::Project other;
    auto moved = std::make_unique<model::Node>("io.example.k");
    moved->properties().find_or_create("io.example.k.x")->set(PropertyValue::integer(1));
    moved->properties().find_or_create("io.example.old.z")->set(PropertyValue::integer(2));
    other.add_node(QUuid(a_id), std::move(moved));
    other.add_rack(QUuid(r_id), std::make_unique<model::Rack>());
    other.profile().insert(0, QUuid(r_id));
    other.rack(QUuid(r_id))->children().insert(0, QUuid(a_id));
    const QByteArray written = project_document(other);
    // The node's own prefix is stripped on write, leaving the key x.
    QVERIFY(written.contains("<prop key=\"x\" type=\"int\">1</prop>"));
    // A key of another kind is written whole (and so comes back under this kind's prefix).
    QVERIFY(written.contains("<prop key=\"io.example.old.z\" type=\"int\">2</prop>"));
}

// The rack lists 01 and 02; 01 lists 11 and 12; 02 lists 21. Definitions are shuffled in the
// input, and the output must be 01, 02, 11, 12, 21.
void TestProject::nodes_are_written_breadth_first()
{
    model::Project project;
    const QByteArray document = project_xml(
        "<rack id=\"" + r_id + "\" name=\"R\"><node>00000000-0000-0000-0000-000000000001</node>"
        "<node>00000000-0000-0000-0000-000000000002</node></rack>"
        + node_xml("00000000-0000-0000-0000-000000000011", "")
        + node_xml("00000000-0000-0000-0000-000000000001",
                   "<node>00000000-0000-0000-0000-000000000011</node><node>00000000-0000-0000-0000-000000000012</node>")
        + node_xml("00000000-0000-0000-0000-000000000002", "<node>00000000-0000-0000-0000-000000000021</node>")
        + node_xml("00000000-0000-0000-0000-000000000021", "")
        + node_xml("00000000-0000-0000-0000-000000000012", "")
        // Defined but under no rack: not written.
        + node_xml("00000000-0000-0000-0000-000000000099", "")).toUtf8();
    QCOMPARE(read(document, project), 0);
    const QByteArray written = project_document(project);
    QList<qsizetype> positions;
    // The pattern `id" c` matches only an id attribute followed by component, so child references,
    // which end in </node>, are not counted.
    for (const char* id : {"01\" c", "02\" c", "11\" c", "12\" c", "21\" c"})
        positions << written.indexOf(QByteArray(id));
    QVERIFY(!positions.contains(-1));
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    QVERIFY(!written.contains("099"));
    // The writer puts the XML declaration with UTF-8 encoding and the <project> tag each on its
    // own line.
    QVERIFY(written.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project version=\"1\">\n"));
}

// Uses the engine test rig to give the node a manager, then edits the collection afterwards.
void TestProject::saved_state_comes_first()
{
    test::Rig rig;
    const QUuid id = rig.add_model_node("N", "test.state");
    auto& properties = rig.node(id).properties();
    properties.find_or_create("!note")->set(PropertyValue::string("kept"));
    properties.find_or_create("test.state.value")->set(PropertyValue::integer(1));
    rig.make_manager(id, true);
    // The instance holds 1; a later change of the collection is not what it saves.
    properties.find_or_create("test.state.value")->set(PropertyValue::integer(5));

    // With rig.managers passed, the written value is the 1 held when make_manager ran, and it
    // comes before the !note entry. Written without managers, the collection's 5 appears instead.
    const QByteArray written = project_document(rig.project, &rig.managers);
    const qsizetype value = written.indexOf("<prop key=\"value\" type=\"int\">1</prop>");
    const qsizetype note = written.indexOf("<prop key=\"!note\" type=\"string\">kept</prop>");
    // value > 0 also proves the entry was found, since the XML declaration occupies offset 0.
    QVERIFY(value > 0 && note > value);
    QVERIFY(!written.contains(">5<"));
    QVERIFY(project_document(rig.project).contains("<prop key=\"value\" type=\"int\">5</prop>"));
}

void TestProject::round_trip_keeps_everything_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 4u})
        QTest::addRow("seed %u", seed) << seed;
}

// Writes a generated project, reads it back, and requires the same description and byte-identical
// output on a second write. Writing is therefore deterministic for equal projects.
void TestProject::round_trip_keeps_everything()
{
    QFETCH(quint32, seed);
    model::Project original;
    fill_generated(original, seed);
    const QByteArray first = project_document(original);

    model::Project copy;
    QCOMPARE(read(first, copy), 0);
    QCOMPARE(describe(copy), describe(original));
    QCOMPARE(project_document(copy), first);

    // Through the clipboard's rack list as well.
    model::Project pasted;
    model::IdMapper identity;
    // All profile racks are copied as a rack list and pasted into an empty project with a default
    // IdMapper; the description must match, so ids and rack order survive.
    QCOMPARE(read_rack_list(rack_list_document(original, original.profile().rack_ids()), pasted, identity), 0);
    QCOMPARE(describe(pasted), describe(original));
}

void TestProject::node_list_pastes_with_fresh_ids()
{
    model::Project project;
    fill_generated(project, 7);
    const QUuid rack = project.profile().rack_ids().first();
    // The first child of the first rack, which may itself have children.
    const QUuid top = project.rack(rack)->children().at(0);
    const QByteArray list = node_list_document(project, {top});
    const qsizetype before = project.nodes().size();

    // Pasting into the same project: every id collides and is replaced consistently.
    model::IdMapper mapper(&project);
    QList<QUuid> top_level;
    QCOMPARE(read_node_list(list, project, mapper, top_level), 0);
    QCOMPARE(top_level.size(), 1);
    QVERIFY(top_level[0] != top);
    const model::Node* copy = project.node(top_level[0]);
    QVERIFY(copy);
    // The copy has as many children as the original, and each child of the copy is a new node, not
    // one of the original's children.
    QCOMPARE(copy->children().size(), project.node(top)->children().size());
    for (const QUuid& child : copy->children().ids())
        QVERIFY(project.node(child) && !project.node(top)->children().ids().contains(child));
    QVERIFY(project.nodes().size() > before);

    // Read into an empty project with identity ids, the list is the same subtree again.
    model::Project fresh;
    model::IdMapper identity;
    top_level.clear();
    QCOMPARE(read_node_list(list, fresh, identity, top_level), 0);
    QCOMPARE(top_level, QList<QUuid>({top}));
    // Writing the pasted subtree again reproduces the list byte for byte.
    QCOMPARE(node_list_document(fresh, {top}), list);
}

// The target sits in directories that do not exist yet, and writing must still succeed.
void TestProject::preferences_round_trip_and_order()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("plugins/io.example/prefs.xml");
    model::PropertyCollection live, saved;
    live.find_or_create("b")->set(PropertyValue::integer(1));
    live.find_or_create("a")->set(PropertyValue::string("live"));
    saved.find_or_create("a")->set(PropertyValue::string("saved"));
    // saved and live both have a; live alone has b, created before a.
    QVERIFY(write_preferences(path, saved, live));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    model::PropertyCollection read_back;
    QCOMPARE(read_preferences(file.readAll(), read_back), 0);
    // a takes its saved value and b is kept from live. a is listed first even though live created
    // b first.
    QCOMPARE(properties_text(read_back), QString("a=string:saved b=int:1"));
}

void TestProject::preferences_replace_the_file_whole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.xml");
    model::PropertyCollection values;
    values.find_or_create("k")->set(PropertyValue::integer(1));
    QVERIFY(write_preferences(path, values, values));
    // Zero-initialised so a failed stat leaves no stale fields; the result is checked anyway.
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    values.find_or_create("k")->set(PropertyValue::integer(2));
    QVERIFY(write_preferences(path, values, values));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // A new file renamed over the old one, never the old file truncated and rewritten: a
    // write that dies half way leaves the previous preferences as they were.
    QVERIFY(before.st_ino != after.st_ino);
    // Exactly one file remains in the directory after both writes.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"prefs.xml"}));
}

void TestProject::preferences_unwritable_path_is_logged()
{
    QTemporaryDir dir;
    // A plain file named "file" means the directory needed for file/prefs.xml cannot exist, so the
    // write must fail.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture log;
    model::PropertyCollection values;
    QVERIFY(!write_preferences(dir.filePath("file/prefs.xml"), values, values));
    QCOMPARE(log.lines.size(), 1);
    // The log line names the full target path, then ": " and a reason.
    QVERIFY(log.lines[0].startsWith("Can't write preferences to " + dir.filePath("file/prefs.xml") + ": "));
}

// The nesting limit is 1000 levels: exactly 1000 loads in either definition order, while 1001 and
// a million fail with code 2.
void TestProject::deep_trees_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<bool>("bottom_up");
    QTest::addColumn<int>("code");
    QTest::newRow("1000 levels open") << 1000 << false << 0;
    QTest::newRow("1000 levels defined bottom up open") << 1000 << true << 0;
    QTest::newRow("1001 levels are refused") << 1001 << false << 2;
    QTest::newRow("1001 levels defined bottom up are refused") << 1001 << true << 2;
    QTest::newRow("a million levels are refused") << 1000000 << false << 2;
}

// Success must load every level with no log output. Failure must log a single line naming the
// 1000-level limit.
void TestProject::deep_trees()
{
    QFETCH(int, levels);
    QFETCH(bool, bottom_up);
    QFETCH(int, code);
    LogCapture log;
    model::Project project;
    QCOMPARE(read(chain_document(levels, bottom_up), project), code);
    if (code == read_ok) {
        QCOMPARE(project.nodes().size(), levels);
        QVERIFY(log.lines.isEmpty());
        return;
    }
    QCOMPARE(log.lines.size(), 1);
    QVERIFY2(log.lines[0].endsWith(") nodes are nested more than 1000 levels deep"), qPrintable(log.lines[0]));
    // In the writer's order the read stops at the first level too deep, long before the end.
    if (!bottom_up)
        QVERIFY(project.nodes().size() <= 1001);
}

QTEST_GUILESS_MAIN(TestProject)
#include "tst_project.moc"
