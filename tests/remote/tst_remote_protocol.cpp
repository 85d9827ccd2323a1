// The remote-control protocol's pure parts: the frame parser, the challenge answer, the
// request rate window and property values as JSON.
#include "remote/auth.h"
#include "remote/message.h"
#include "remote/property_json.h"
#include "remote/rate_window.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace luma;
using model::PropertyValue;
using model::ValueKind;

// Lets both types serve as QTest data columns.
Q_DECLARE_METATYPE(luma::model::PropertyValue)
Q_DECLARE_METATYPE(luma::model::ValueKind)

class TestRemoteProtocol : public QObject {
    Q_OBJECT
private slots:
    void frames_parse_data();
    void frames_parse();
    void answer_matches_a_client_of_its_own();
    void random_secrets();
    void rate_window_data();
    void rate_window();
    void values_as_json_data();
    void values_as_json();
    void values_that_do_not_fit_data();
    void values_that_do_not_fit();
};

// Columns: raw frame text, expected op, expected id, the request type for valid frames or the
// error code for invalid ones, and the data object.
void TestRemoteProtocol::frames_parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("op");
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<QString>("type_or_code");
    QTest::addColumn<QJsonObject>("data");
    // The enum values are copied into ints so rows can hold them in an int column.
    const int identify = remote::Message::identify;
    const int request = remote::Message::request;
    const int invalid = remote::Message::invalid;
    // identify carries no id, so the id stays an undefined QJsonValue.
    QTest::newRow("identify") << QByteArray(R"({"op":"identify","auth":"abc"})") << identify << QJsonValue()
                              << QString() << QJsonObject();
    QTest::newRow("request") << QByteArray(R"({"op":"request","id":"r1","type":"GetRack","data":{"rack":"Show"}})")
                             << request << QJsonValue("r1") << "GetRack" << QJsonObject{{"rack", "Show"}};
    // A numeric id is kept as a number. An absent data field gives an empty object, not an error.
    QTest::newRow("numeric id, no data") << QByteArray(R"({"op":"request","id":12,"type":"ListRacks"})")
                                         << request << QJsonValue(12) << "ListRacks" << QJsonObject();
    // Text that does not parse to a JSON object (truncated, an array or empty) gives InvalidJson,
    // with no id.
    QTest::newRow("truncated") << QByteArray(R"({"op":"request","id":1)") << invalid << QJsonValue()
                               << "InvalidJson" << QJsonObject();
    QTest::newRow("array") << QByteArray("[]") << invalid << QJsonValue() << "InvalidJson" << QJsonObject();
    QTest::newRow("empty") << QByteArray() << invalid << QJsonValue() << "InvalidJson" << QJsonObject();
    // A valid id survives even when the frame is refused, so the error can be matched to the
    // request; this also holds for the no-type and string-data rows. An op that is unknown or not
    // a string gives UnknownOp.
    QTest::newRow("unknown op keeps the id") << QByteArray(R"({"op":"dance","id":4})") << invalid
                                             << QJsonValue(4) << "UnknownOp" << QJsonObject();
    QTest::newRow("op a number") << QByteArray(R"({"op":1})") << invalid << QJsonValue() << "UnknownOp"
                                 << QJsonObject();
    QTest::newRow("auth a number") << QByteArray(R"({"op":"identify","auth":5})") << invalid << QJsonValue()
                                   << "InvalidRequest" << QJsonObject();
    // A null or array id is not kept and the frame is refused as InvalidRequest, as is a
    // wrong-typed auth, type or data.
    QTest::newRow("id null") << QByteArray(R"({"op":"request","id":null,"type":"ListRacks"})") << invalid
                             << QJsonValue() << "InvalidRequest" << QJsonObject();
    QTest::newRow("id an array") << QByteArray(R"({"op":"request","id":[1],"type":"ListRacks"})") << invalid
                                 << QJsonValue() << "InvalidRequest" << QJsonObject();
    QTest::newRow("no type") << QByteArray(R"({"op":"request","id":2})") << invalid << QJsonValue(2)
                             << "InvalidRequest" << QJsonObject();
    QTest::newRow("data a string") << QByteArray(R"({"op":"request","id":2,"type":"GetRack","data":"Show"})")
                                   << invalid << QJsonValue(2) << "InvalidRequest" << QJsonObject();
}

// An invalid frame must carry a non-null Latin-1 code and a non-empty message; a valid one must
// have a null code. auth is checked only for identify.
void TestRemoteProtocol::frames_parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, op);
    QFETCH(QJsonValue, id);
    QFETCH(QString, type_or_code);
    QFETCH(QJsonObject, data);
    const remote::Message message = remote::parse_message(text);
    QCOMPARE(int(message.op), op);
    QCOMPARE(message.id, id);
    if (op == remote::Message::invalid) {
        QCOMPARE(QString::fromLatin1(message.code), type_or_code);
        QVERIFY(!message.message.isEmpty());
    } else {
        QCOMPARE(message.type, type_or_code);
        QCOMPARE(message.data, data);
        QCOMPARE(message.code, nullptr);
    }
    if (op == remote::Message::identify)
        QCOMPARE(message.auth, "abc");
}

void TestRemoteProtocol::answer_matches_a_client_of_its_own()
{
    // Worked out with Python's hashlib and base64, as a client would.
    QCOMPARE(remote::auth_answer("hunter2hunter2", "c2FsdHNhbHQ=", "Y2hhbGxlbmdl"),
             "lXq34NBQGVpcA/e3Uq84bD13uROgpj4odX72X6Glt5c=");
    // An empty first argument still produces an answer, which differs from the one above.
    QCOMPARE(remote::auth_answer("", "c2FsdHNhbHQ=", "Y2hhbGxlbmdl"),
             "IGzT88ZFSbtcqAUfd4MR8ngVYESMPU8W71nobCXjP28=");
    // Two secrets match only when length and bytes agree; a difference in content or length fails.
    QVERIFY(remote::same_secret("abc", "abc"));
    QVERIFY(!remote::same_secret("abc", "abd"));
    QVERIFY(!remote::same_secret("abc", "abcd"));
}

// random_password(n) gives n alphanumeric characters, and random_token gives base64 of 32 bytes.
// Two calls are expected to differ.
void TestRemoteProtocol::random_secrets()
{
    const QByteArray password = remote::random_password(24);
    QCOMPARE(password.size(), 24);
    for (char c : password)
        QVERIFY2(std::isalnum(static_cast<unsigned char>(c)), password.constData());
    QVERIFY(remote::random_password(24) != password);
    const QByteArray token = remote::random_token();
    QCOMPARE(QByteArray::fromBase64(token).size(), 32);
    QVERIFY(remote::random_token() != token);
}

// Times are in milliseconds, and at most 100 requests are admitted in any window. 150 at once
// admits 100. 300 requests 10 ms apart admit all 300.
void TestRemoteProtocol::rate_window_data()
{
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<int>("admitted");
    QList<qint64> burst(150, 0);
    QTest::newRow("150 at once") << burst << 100;
    QList<qint64> steady;
    for (int i = 0; i < 300; ++i)
        steady << i * 10;
    QTest::newRow("100 a second for 3 s") << steady << 300;
    // 120 at 0 admit 100 and the 120 at 999 are refused. At 1000 the requests from 0 have left the
    // window, so 100 more are admitted: 200 in all.
    QList<qint64> two_bursts = QList<qint64>(120, 0) + QList<qint64>(120, 999) + QList<qint64>(120, 1000);
    QTest::newRow("the window slides at 1 s") << two_bursts << 200;
    // The 500 refused at 500 must not fill the window. Otherwise the 100 at 1000 would be blocked,
    // and the expected count is 200.
    QList<qint64> refused_do_not_count = QList<qint64>(100, 0) + QList<qint64>(500, 500) + QList<qint64>(100, 1000);
    QTest::newRow("refused requests do not count") << refused_do_not_count << 200;
}

void TestRemoteProtocol::rate_window()
{
    QFETCH(QList<qint64>, times);
    QFETCH(int, admitted);
    remote::RateWindow window;
    int count = 0;
    for (qint64 time : times)
        count += window.admit(time) ? 1 : 0;
    QCOMPARE(count, admitted);
}

// JSON shapes: vectors as {x, y[, z]}, colours as {red, green, blue}, a rack as its id text
// without braces, and no rack as null.
void TestRemoteProtocol::values_as_json_data()
{
    QTest::addColumn<PropertyValue>("value");
    QTest::addColumn<QJsonValue>("json");
    const QUuid rack("00000000-0000-0000-0000-0000000000f1");
    QTest::newRow("string") << PropertyValue::string("Grüße") << QJsonValue("Grüße");
    QTest::newRow("bool") << PropertyValue::boolean(true) << QJsonValue(true);
    QTest::newRow("int") << PropertyValue::integer(-7) << QJsonValue(-7);
    QTest::newRow("float") << PropertyValue::floating(2.5) << QJsonValue(2.5);
    QTest::newRow("vec2") << PropertyValue::vec2({1, 2}) << QJsonValue(QJsonObject{{"x", 1}, {"y", 2}});
    QTest::newRow("vec3") << PropertyValue::vec3({1, 2, 3})
                          << QJsonValue(QJsonObject{{"x", 1}, {"y", 2}, {"z", 3}});
    QTest::newRow("color") << PropertyValue::color({0.5, 0, 1})
                           << QJsonValue(QJsonObject{{"red", 0.5}, {"green", 0}, {"blue", 1}});
    QTest::newRow("rack") << PropertyValue::rack(rack) << QJsonValue("00000000-0000-0000-0000-0000000000f1");
    QTest::newRow("no rack") << PropertyValue::rack({}) << QJsonValue(QJsonValue::Null);
}

// Each value must convert to the expected JSON and read back under its own kind to an equal value.
void TestRemoteProtocol::values_as_json()
{
    QFETCH(PropertyValue, value);
    QFETCH(QJsonValue, json);
    QCOMPARE(remote::to_json(value), json);
    // And back: what GetRack shows, SetProperty takes.
    const std::optional<PropertyValue> read = remote::from_json(value.kind(), json);
    QVERIFY(read);
    QVERIFY(*read == value);
}

// from_json must refuse every row: a wrong JSON type, a fraction or a number beyond int range for
// Int, a missing or non-numeric component, text that is not an id for Rack, and any JSON for
// Buffer or None.
void TestRemoteProtocol::values_that_do_not_fit_data()
{
    QTest::addColumn<ValueKind>("kind");
    QTest::addColumn<QJsonValue>("json");
    QTest::newRow("number for string") << ValueKind::String << QJsonValue(1);
    QTest::newRow("string for bool") << ValueKind::Bool << QJsonValue("true");
    QTest::newRow("fraction for int") << ValueKind::Int << QJsonValue(1.5);
    QTest::newRow("int out of range") << ValueKind::Int << QJsonValue(3e9);
    QTest::newRow("string for float") << ValueKind::Float << QJsonValue("1");
    QTest::newRow("vec2 missing y") << ValueKind::Vec2 << QJsonValue(QJsonObject{{"x", 1}});
    QTest::newRow("color with text") << ValueKind::Color
                                     << QJsonValue(QJsonObject{{"red", "1"}, {"green", 0}, {"blue", 0}});
    QTest::newRow("rack not an id") << ValueKind::Rack << QJsonValue("Show");
    QTest::newRow("buffer") << ValueKind::Buffer << QJsonValue("AAAA");
    QTest::newRow("none") << ValueKind::None << QJsonValue(QJsonValue::Null);
}

void TestRemoteProtocol::values_that_do_not_fit()
{
    QFETCH(ValueKind, kind);
    QFETCH(QJsonValue, json);
    QVERIFY(!remote::from_json(kind, json));
}

QTEST_MAIN(TestRemoteProtocol)
#include "tst_remote_protocol.moc"
