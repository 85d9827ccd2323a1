// The expression language as plugins reach it (luma_expression, luma_expression_str over real
// events), and the engine's lookups seen through a recording lookup.
#include "exprs/evaluate.h"
#include "luma.h"

#include <QTest>

#include <cstring>
#include <list>
#include <memory>

namespace {

// Lets std::unique_ptr free an event through luma_event_destroy, so each test's event is released
// even when a failed QCOMPARE returns from the slot early.
struct EventDeleter {
    void operator()(luma_event* event) const { luma_event_destroy(event); }
};
using Event = std::unique_ptr<luma_event, EventDeleter>;

// Sets each key/value pair on a fresh event in the order given, passing both as NUL-terminated
// bytes through constData.
Event make_event(std::initializer_list<std::pair<const char*, QByteArray>> values)
{
    Event event(luma_event_create());
    for (const auto& [key, value] : values)
        luma_event_set(event.get(), key, value.constData());
    return event;
}

// The "k" entry holds the key "user", so {{k}} takes two lookups to reach "Ann". The "n" entry
// holds "2", so {item{n}} builds the key "item2". The "v" entry holds text shaped like a group, to
// show that values are not expanded again.
Event sample_event()
{
    return make_event(
        {{"user", "Ann"}, {"k", "user"}, {"n", "2"}, {"item2", "x"}, {"v", "{user}"}});
}

QByteArray owned_result(const char* text, luma_event* event)
{
    // Calls the allocating entry point and copies the result before luma_string_destroy frees it.
    // A null result becomes the text "(null)", so it cannot pass for an empty expected string.
    char* result = luma_expression(text, event);
    const QByteArray copy = result ? QByteArray(result) : QByteArray("(null)");
    luma_string_destroy(result);
    return copy;
}

QByteArray buffer_result(const char* text, luma_event* event)
{
    // Calls the fixed-buffer entry point with 256 bytes. The buffer is first filled with 'X' so a
    // missing terminator shows: memchr looks for the first zero only within the 256 bytes, and if
    // there is none the result is "(unterminated)" rather than a read past the array.
    char buffer[256];
    std::memset(buffer, 'X', sizeof buffer);
    luma_expression_str(text, event, buffer);
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', sizeof buffer));
    return end ? QByteArray(buffer, end - buffer) : QByteArray("(unterminated)");
}

// Records every key asked for and answers "(key)".
struct Recorder {
    // Every key the engine asked for, in the order asked, so a test can compare the whole sequence
    // of lookups.
    QByteArrayList keys;
    // A std::list, because appending never moves earlier elements, so pointers handed back by
    // earlier lookups stay valid for as long as the Recorder lives.
    std::list<QByteArray> values; // stable addresses for the returned strings

    // Matches the luma::exprs::Lookup shape. The context pointer carries the Recorder, and key "a"
    // is answered with "(a)", so each answer shows which key produced it.
    static const char* lookup(void* context, const char* key)
    {
        auto* self = static_cast<Recorder*>(context);
        self->keys.append(key);
        return self->values.emplace_back('(' + QByteArray(key) + ')').constData();
    }
};

QByteArray engine_result(const char* text, luma::exprs::Lookup lookup, void* context)
{
    // Drives the engine directly with any lookup, bypassing events, and copies the result before
    // luma::exprs::release frees it.
    char* result = luma::exprs::evaluate(text, lookup, context);
    const QByteArray copy(result);
    luma::exprs::release(result);
    return copy;
}

} // namespace

class TestExprs : public QObject {
    Q_OBJECT
private slots:
    void evaluate_data();
    void evaluate();
    void without_event_groups_are_empty();
    void null_expression();
    void buffer_is_cut_at_byte_255_data();
    void buffer_is_cut_at_byte_255();
    void invalid_utf8_passes_through_data();
    void invalid_utf8_passes_through();
    void deep_nesting_data();
    void deep_nesting();
    void lookups_data();
    void lookups();
    void null_from_lookup_is_empty();
};

// Each row pairs a template with its expansion against sample_event. Example: "{item{n}}" looks up
// n to get "2", so the outer key is "item2" and the result is "x".
void TestExprs::evaluate_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("group in text") << QByteArray("Hello {user}!") << QByteArray("Hello Ann!");
    QTest::newRow("groups side by side") << QByteArray("{user}{n}{user}") << QByteArray("Ann2Ann");
    QTest::newRow("key from a value") << QByteArray("{{k}}") << QByteArray("Ann");
    QTest::newRow("key from text and a value") << QByteArray("{item{n}}") << QByteArray("x");
    QTest::newRow("value is not evaluated again") << QByteArray("{v}") << QByteArray("{user}");
    // A backslash makes the next character literal, so an escaped brace opens or closes nothing.
    QTest::newRow("escaped braces") << QByteArray("\\{user\\}") << QByteArray("{user}");
    QTest::newRow("escaped backslash") << QByteArray("a\\\\b") << QByteArray("a\\b");
    QTest::newRow("escaped plain characters") << QByteArray("\\a\\b") << QByteArray("ab");
    QTest::newRow("escaped multibyte character")
        << QByteArray("\\\xc3\xa9{user}") << QByteArray("\xc3\xa9" "Ann");
    QTest::newRow("escape inside a key") << QByteArray("{us\\er}") << QByteArray("Ann");
    QTest::newRow("stray close") << QByteArray("a}b") << QByteArray("a}b");
    QTest::newRow("stray close after a group") << QByteArray("{user}}") << QByteArray("Ann}");
    // An unclosed "{" drops everything from it to the end of the text, including any closed group
    // inside it: "a{b{user}c" keeps only "a".
    QTest::newRow("unclosed group") << QByteArray("a{b") << QByteArray("a");
    QTest::newRow("unclosed group naming a key") << QByteArray("a{user") << QByteArray("a");
    QTest::newRow("unclosed group holding a closed one")
        << QByteArray("a{b{user}c") << QByteArray("a");
    // Text between unclosed groups belongs to the outermost one, which is dropped whole.
    QTest::newRow("text between two unclosed groups") << QByteArray("a{b{c") << QByteArray("a");
    QTest::newRow("text between three unclosed groups")
        << QByteArray("a{user{n{c") << QByteArray("a");
    QTest::newRow("closed group before an unclosed one")
        << QByteArray("{user}{n") << QByteArray("Ann");
    // A missing key, empty braces and a key with spaces all expand to nothing, because keys are
    // matched byte for byte and " user " is not "user".
    QTest::newRow("missing key") << QByteArray("<{missing}>") << QByteArray("<>");
    QTest::newRow("empty braces") << QByteArray("<{}>") << QByteArray("<>");
    QTest::newRow("key is not trimmed") << QByteArray("{ user }") << QByteArray("");
    // A trailing backslash has nothing to escape and is dropped.
    QTest::newRow("trailing backslash") << QByteArray("abc\\") << QByteArray("abc");
    QTest::newRow("only a backslash") << QByteArray("\\") << QByteArray("");
    QTest::newRow("empty template") << QByteArray("") << QByteArray("");
}

void TestExprs::evaluate()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const Event event = sample_event();
    // Every row goes through both entry points, so the allocating form and the buffer form must
    // agree on every template here, all of which are far shorter than the buffer.
    QCOMPARE(owned_result(text.constData(), event.get()), expected);
    QCOMPARE(buffer_result(text.constData(), event.get()), expected);
}

void TestExprs::without_event_groups_are_empty()
{
    // With a null event every group expands to empty, nested ones included, while escapes still
    // apply: "c\\{" still yields "c{".
    QCOMPARE(owned_result("a{user}b{{k}}c\\{", nullptr), QByteArray("abc{"));
    QCOMPARE(buffer_result("a{user}b{{k}}c\\{", nullptr), QByteArray("abc{"));
}

void TestExprs::null_expression()
{
    const Event event = sample_event();
    // A null expression gives a null string from the allocating form, while the buffer form still
    // writes a terminator at the start, giving "" rather than the 'X' fill.
    QCOMPARE(luma_expression(nullptr, event.get()), nullptr);
    QCOMPARE(buffer_result(nullptr, event.get()), QByteArray(""));
}

// Lengths on either side of the buffer's limit. In the last row, 300 bytes of two-byte characters
// put byte 255 in the middle of a character, and the expected result shows the cut is made by
// bytes, not by characters.
void TestExprs::buffer_is_cut_at_byte_255_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("254 bytes") << QByteArray(254, 'a');
    QTest::newRow("255 bytes") << QByteArray(255, 'a');
    QTest::newRow("256 bytes") << QByteArray(256, 'a');
    QTest::newRow("300 bytes") << QByteArray(300, 'a');
    QTest::newRow("300 bytes cut inside a character") << QByteArray("\xc3\xa9").repeated(150);
}

void TestExprs::buffer_is_cut_at_byte_255()
{
    QFETCH(QByteArray, value);
    const Event event = make_event({{"long", value}});
    QCOMPARE(owned_result("{long}", event.get()), value);
    // The allocating form returns the whole value. The buffer form keeps the first 255 bytes and
    // puts its terminator in the 256th, so 300 'a' come back as 255.
    QCOMPARE(buffer_result("{long}", event.get()), value.left(255));
}

void TestExprs::invalid_utf8_passes_through_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    // Bytes that are not valid UTF-8 are copied through unchanged, whether they sit in the text,
    // in a value, or in a key, where they still find their value.
    QTest::newRow("in the text") << QByteArray("\xff{user}\xc3") << QByteArray("\xff" "Ann\xc3");
    QTest::newRow("in a value") << QByteArray("<{bad}>") << QByteArray("<\xfe\x80\xc3>");
    QTest::newRow("in a key") << QByteArray("{\xfe\x80\xc3}") << QByteArray("bad");
    // A lead byte without its continuation bytes must not swallow the brace after it.
    QTest::newRow("escaped lead byte before a brace")
        << QByteArray("\\\xe2{user}") << QByteArray("\xe2" "Ann");
    // An escaped lone lead byte at the very end is kept as one byte, and nothing after the
    // terminator is taken with it.
    QTest::newRow("escaped lead byte at the end") << QByteArray("a\\\xf0") << QByteArray("a\xf0");
}

void TestExprs::invalid_utf8_passes_through()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const Event event =
        make_event({{"user", "Ann"}, {"bad", "\xfe\x80\xc3"}, {"\xfe\x80\xc3", "bad"}});
    QCOMPARE(owned_result(text.constData(), event.get()), expected);
}

// A million levels of nesting in each row. In the balanced row the innermost "{}" gives "", and
// every outer group then looks up the empty key and again gets "", leaving "xy".
void TestExprs::deep_nesting_data()
{
    constexpr qsizetype depth = 1'000'000;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unclosed") << "x" + QByteArray(depth, '{') << QByteArray("x");
    QTest::newRow("closed") << "x" + QByteArray(depth, '{') + QByteArray(depth, '}') + "y"
                            << QByteArray("xy");
    // The innermost group's value names the next key out, all the way up.
    QTest::newRow("closed around a chain")
        << QByteArray(depth, '{') + "k" + QByteArray(depth, '}') << QByteArray("k");
}

void TestExprs::deep_nesting()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    // Here "k" and "user" name each other, so a chain of lookups alternates between them.
    const Event event = make_event({{"k", "user"}, {"user", "k"}});
    QCOMPARE(owned_result(text.constData(), event.get()), expected);
}

void TestExprs::lookups_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("keys");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("in order") << QByteArray("{a}-{b}") << QByteArrayList{"a", "b"}
                              << QByteArray("(a)-(b)");
    // The recorded order shows that the inner group is looked up first and its answer is spliced
    // into the outer key: "{a{b}c}" asks for "b", gets "(b)", then asks for "a(b)c".
    QTest::newRow("inner group first")
        << QByteArray("{a{b}c}") << QByteArrayList{"b", "a(b)c"} << QByteArray("(a(b)c)");
    // The unclosed group costs no lookups at all, not even for the closed "{c}" inside it.
    QTest::newRow("nothing inside a dropped group")
        << QByteArray("{a}{b{c}") << QByteArrayList{"a"} << QByteArray("(a)");
    QTest::newRow("escaped braces are no group")
        << QByteArray("\\{a}") << QByteArrayList{} << QByteArray("{a}");
}

void TestExprs::lookups()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, keys);
    QFETCH(QByteArray, expected);
    // A fresh Recorder for each row, so keys holds only this row's lookups.
    Recorder recorder;
    QCOMPARE(engine_result(text.constData(), &Recorder::lookup, &recorder), expected);
    QCOMPARE(recorder.keys, keys);
}

void TestExprs::null_from_lookup_is_empty()
{
    // A lookup that returns null counts as an empty value, so "a{b}c" yields "ac".
    const auto null_lookup = [](void*, const char*) -> const char* { return nullptr; };
    QCOMPARE(engine_result("a{b}c", null_lookup, nullptr), QByteArray("ac"));
}

QTEST_GUILESS_MAIN(TestExprs)
#include "tst_exprs.moc"
