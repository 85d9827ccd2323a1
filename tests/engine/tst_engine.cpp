// Property stores, event records and event sinks.
#include "engine/event_sink.h"
#include "engine/property_store.h"

#include <QSignalSpy>
#include <QTest>

using namespace luma::engine;
using luma::model::Property;
using luma::model::PropertyCollection;
using luma::model::PropertyValue;

namespace {

// Builds a collection holding the given full keys, each with its own key as string value,
// so that a lookup result tells which key was found.
void fill(PropertyCollection& collection, const QStringList& keys)
{
    for (const QString& key : keys)
        collection.find_or_create(key)->set(PropertyValue::string(key.toUtf8()));
}

// Reads back the string that fill stored, which is the full key the lookup landed on. A null
// result becomes "(none)" so that data rows can name a miss as a plain string.
QString found_key(const Property* property)
{
    return property ? QString::fromUtf8(property->value().as_string()) : QStringLiteral("(none)");
}

// Renders every entry as "key=value" in index order, so one QCOMPARE checks both the order of the
// keys and their values.
QStringList keys_of(const Event& event)
{
    QStringList keys;
    // The loop stops at count(), so key_at is only asked for valid indices here; out-of-range
    // indices are checked separately in event_set_keeps_insertion_order.
    for (qsizetype i = 0; i < event.count(); ++i)
        keys << QString::fromUtf8(event.key_at(i)) + '=' + QString::fromUtf8(event.value(event.key_at(i)));
    return keys;
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void read_lookup_data();
    void read_lookup();
    void write_lookup_ignores_twins_and_fallback();

    void event_set_keeps_insertion_order();
    void event_value_sizes_data();
    void event_value_sizes();
    void event_many_rewrites_keep_every_value();
    void event_set_from_its_own_bytes();
    void event_detach_copies_only_shared_records();

    void sink_delivers_in_posting_order();
    void sink_passes_other_events_on();
    void posted_record_is_shared_not_copied();
};

// Each row lists the full keys held by the "k."-prefixed store and by its unprefixed fallback, the
// key asked for, and the full key the lookup should land on. The rows fix the search order: for
// "x" it is "k.x", then "!x", then the fallback; for "!x" it is "!x", then "k.x", then the
// fallback.
void TestEngine::read_lookup_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("fallback_present");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QStringList none;
    // Both "k.x" and its "!x" twin exist, and the prefixed key wins.
    QTest::newRow("x finds k.x first") << QStringList({"k.x", "!x"}) << QStringList({"x"}) << "x" << "k.x";
    QTest::newRow("x falls to !x") << QStringList({"!x"}) << QStringList({"x"}) << "x" << "!x";
    QTest::newRow("x falls to fallback") << none << QStringList({"x"}) << "x" << "x";
    // An unprefixed "x" stored in the prefixed collection is not what a lookup of "x" reaches,
    // because that lookup searches "k.x".
    QTest::newRow("x absent everywhere") << QStringList({"x", "k.y"}) << none << "x" << "(none)";
    QTest::newRow("!x finds !x first") << QStringList({"!x", "k.x"}) << none << "!x" << "!x";
    QTest::newRow("!x falls to k.x") << QStringList({"k.x"}) << none << "!x" << "k.x";
    QTest::newRow("!x falls to fallback !x") << none << QStringList({"!x"}) << "!x" << "!x";
    // A "!" key looks for itself and for the prefixed form only, never for the bare key without
    // "!".
    QTest::newRow("!x ignores plain x") << QStringList({"x"}) << none << "!x" << "(none)";
    // The empty key is not prefixed: the entry "" is found, and the entry "k." is left alone.
    QTest::newRow("empty key is unprefixed") << QStringList({"", "k."}) << none << "" << "";
    QTest::newRow("empty key falls to !") << QStringList({"!"}) << none << "" << "!";
}

void TestEngine::read_lookup()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, fallback_present);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    PropertyCollection collection, fallback_collection;
    fill(collection, present);
    fill(fallback_collection, fallback_present);
    // The fallback has a prefix of its own, which must not leak into the first store.
    const PropertyStore fallback("", fallback_collection);
    const PropertyStore store("k.", collection, &fallback);

    // The temporary QByteArray from toUtf8 lives until the end of the full expression, so the
    // constData pointer stays valid for the whole find call.
    QCOMPARE(found_key(store.find(key.toUtf8().constData())), expected);
}

// A write lookup resolves a key only to its own spelling in the first collection. It never takes
// the "!" twin and never touches the fallback, even when those hold the key.
void TestEngine::write_lookup_ignores_twins_and_fallback()
{
    PropertyCollection collection, fallback_collection;
    fill(collection, {"!x"});
    fill(fallback_collection, {"y"});
    const PropertyStore fallback("", fallback_collection);
    const PropertyStore store("k.", collection, &fallback);

    // "!x" already exists, yet a write to "x" creates "k.x". The new property starts with a value
    // of kind None.
    Property* x = store.find_or_create("x");
    QCOMPARE(x, collection.find("k.x"));
    QCOMPARE(x->value().kind(), luma::model::ValueKind::None);
    // A key that already starts with "!" is written as it stands, so the existing "!x" entry comes
    // back and no entry is created.
    QCOMPARE(store.find_or_create("!x"), collection.find("!x"));
    // The fallback holds "y", but the write still creates "k.y" in the first collection.
    QVERIFY(store.find_or_create("y") == collection.find("k.y"));
    QCOMPARE(fallback_collection.size(), 1);
    // New keys are appended after the existing "!x" in creation order.
    QCOMPARE(collection.key_order(), QStringList({"!x", "k.x", "k.y"}));
    // A NULL key reads and writes the empty key.
    Property* empty = store.find_or_create(nullptr);
    QCOMPARE(empty, collection.find(""));
}

// Setting an existing key replaces its value in place. Here "b" is rewritten last, yet it stays
// first.
void TestEngine::event_set_keeps_insertion_order()
{
    Event event;
    event.set("b", "1");
    event.set("a", "2");
    event.set("c", "3");
    event.set("b", "one");
    QCOMPARE(keys_of(event), QStringList({"b=one", "a=2", "c=3"}));
    // A missing key and an out-of-range index on either side both yield nullptr rather than
    // failing.
    QCOMPARE(event.value("d"), nullptr);
    QCOMPARE(event.key_at(3), nullptr);
    QCOMPARE(event.key_at(-1), nullptr);
    // Keys compare as bytes: a key that is a prefix of another is a key of its own.
    event.set("bb", "4");
    QCOMPARE(QByteArray(event.value("b")), QByteArray("one"));
    QCOMPARE(event.count(), 4);
}

// Every row rewrites one value with a second value of a different size: shorter, longer, to and
// from empty, and from 10 bytes to 5000 bytes.
void TestEngine::event_value_sizes_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::newRow("shorter") << QByteArray("a long first value") << QByteArray("short");
    QTest::newRow("longer") << QByteArray("short") << QByteArray("a much longer second value");
    QTest::newRow("to empty") << QByteArray("x") << QByteArray("");
    QTest::newRow("from empty") << QByteArray("") << QByteArray("x");
    QTest::newRow("past inline storage") << QByteArray(10, 'a') << QByteArray(5000, 'b');
}

void TestEngine::event_value_sizes()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    Event event;
    event.set("before", "1");
    // The value sits between two neighbours, so a rewrite that resizes or moves it must leave
    // "before" and "after" intact and in place.
    event.set("key", first);
    event.set("after", "2");
    QCOMPARE(QByteArray(event.value("key")), first);
    event.set("key", second);
    QCOMPARE(QByteArray(event.value("key")), second);
    QCOMPARE(keys_of(event), QStringList({"before=1", "key=" + QString::fromUtf8(second), "after=2"}));
}

void TestEngine::event_many_rewrites_keep_every_value()
{
    // Growing values leave dead bytes behind; the record must reclaim them without losing
    // or mixing up a live value.
    Event event;
    event.set("fixed", "stays");
    QByteArray value;
    // There are 2000 rounds. "grows" gets one byte longer each round, and the keys "0" to "6" are
    // rewritten in turn with the round number.
    for (int i = 0; i < 2000; ++i) {
        value += char('a' + i % 26);
        event.set("grows", value);
        event.set(QByteArray::number(i % 7), QByteArray::number(i));
    }
    QCOMPARE(QByteArray(event.value("grows")), value);
    QCOMPARE(QByteArray(event.value("fixed")), QByteArray("stays"));
    // The last round with i % 7 == 3 is i = 1998 (7 × 285 + 3), so key "3" must hold "1998".
    QCOMPARE(QByteArray(event.value("3")), QByteArray("1998"));
    // The 9 entries are "fixed", "grows" and the seven keys "0" to "6"; rewrites never add
    // duplicates.
    QCOMPARE(event.count(), 9);
}

void TestEngine::event_set_from_its_own_bytes()
{
    Event event;
    event.set("source", QByteArray(300, 's'));
    event.set("short", "x");
    // Both of these read the argument from the record while the record grows or rewrites.
    event.set("copy", event.value("source"));
    // "short" grows from 1 byte to the 300-byte value read from the same record.
    event.set("short", event.value("source"));
    // Index 0 is "source", so the key pointer handed to set points into the record that set
    // rewrites.
    event.set(event.key_at(0), "renamed in place");
    QCOMPARE(QByteArray(event.value("copy")), QByteArray(300, 's'));
    QCOMPARE(QByteArray(event.value("short")), QByteArray(300, 's'));
    QCOMPARE(QByteArray(event.value("source")), QByteArray("renamed in place"));
}

// detach copies the record only when another scope shares it. A sole owner keeps its record, so
// its pointer is unchanged.
void TestEngine::event_detach_copies_only_shared_records()
{
    EventScope first(new Event);
    first->set("k", "v");
    const Event* original = first.data();
    first.detach();
    QCOMPARE(first.data(), original);

    // Copying the scope shares the record; the detach that follows gives second a copy of its own,
    // so the change to "k" stays out of first.
    EventScope second = first;
    second.detach();
    QVERIFY(second.data() != original);
    second->set("k", "changed");
    QCOMPARE(QByteArray(first->value("k")), QByteArray("v"));
    QCOMPARE(QByteArray(second->value("k")), QByteArray("changed"));
    // Once second has detached, first is the only reference to the original record.
    QCOMPARE(first->ref.loadRelaxed(), 1);
}

// post only queues the event, so nothing arrives before the event loop runs. QTRY_COMPARE spins
// the loop until all five arrive in posting order.
void TestEngine::sink_delivers_in_posting_order()
{
    EventSink sink;
    QStringList received;
    connect(&sink, &EventSink::event_received, this, [&received](EventScope event) {
        received << QString::fromUtf8(event->value("n"));
    });
    for (int i = 0; i < 5; ++i) {
        EventScope event(new Event);
        event->set("n", QByteArray::number(i));
        sink.post(event);
    }
    QVERIFY(received.isEmpty());
    QTRY_COMPARE(received, QStringList({"0", "1", "2", "3", "4"}));
}

void TestEngine::sink_passes_other_events_on()
{
    EventSink sink;
    QSignalSpy spy(&sink, &EventSink::event_received);
    // An event of another type reaches the sink but must not emit event_received.
    QEvent other(QEvent::Type(QEvent::User + 1));
    QCoreApplication::sendEvent(&sink, &other);
    QCOMPARE(spy.count(), 0);
    EventPost post(EventScope(new Event));
    // sendEvent returns what the sink's event handler returned. An EventPost is handled, accepted
    // and emitted at once, without the queue.
    QVERIFY(QCoreApplication::sendEvent(&sink, &post));
    QVERIFY(post.isAccepted());
    QCOMPARE(spy.count(), 1);
}

void TestEngine::posted_record_is_shared_not_copied()
{
    EventSink sink;
    EventScope event(new Event);
    const Event* record = event.data();
    const Event* delivered = nullptr;
    connect(&sink, &EventSink::event_received, this,
            [&delivered](EventScope scope) { delivered = scope.data(); });
    sink.post(event);
    // While the event is queued, the posted copy holds a second reference to the same record.
    QCOMPARE(event->ref.loadRelaxed(), 2);
    QTRY_VERIFY(delivered);
    // The slot gets the very record that was posted, not a copy.
    QCOMPARE(delivered, record);
    // After delivery, the queued reference and the slot's reference are both released.
    QCOMPARE(event->ref.loadRelaxed(), 1);
}

// A GUI-less QCoreApplication is enough here and still supplies the event loop that the queued
// posts need.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
