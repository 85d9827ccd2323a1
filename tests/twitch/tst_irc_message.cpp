// IrcMessage: lines parsed into fields and every refusal with its text, tag escapes both ways,
// the serialiser's parameter rules, and parse-serialise-parse round trips.
#include "irc_message.h"

#include <QTest>

using twitch::IrcError;
using twitch::IrcMessage;

namespace {

// Tags as "key" (no value) or "key=unescaped value", ordered by key.
QByteArrayList tag_list(const IrcMessage& message)
{
    QByteArrayList list;
    const IrcMessage::Tags tags = message.tags();
    for (auto tag = tags.begin(); tag != tags.end(); ++tag)
        list << (tag.value() ? tag.key() + '=' + *tag.value() : tag.key());
    return list;
}

// Each parameter view becomes an owned QByteArray, so the list can be compared with the
// QByteArrayList columns of the data rows.
QByteArrayList param_list(const IrcMessage& message)
{
    QByteArrayList list;
    // Only indexes 0 to param_count() - 1 are read; tag_lookup shows that param() outside that
    // range gives an empty view rather than failing.
    for (qsizetype i = 0; i < message.param_count(); ++i)
        list << message.param(i).toByteArray();
    return list;
}

QByteArray prefix_text(const IrcMessage& message)
{
    // A message without a prefix maps to the text "(none)", which the data rows use in their
    // prefix column. A parsed prefix of "(none)" would compare the same.
    return message.prefix() ? message.prefix()->toByteArray() : QByteArray("(none)");
}

IrcMessage parsed(QByteArrayView line)
{
    // parse returns a variant of IrcMessage or IrcError. A refusal ends the whole run through
    // qFatal and names the line, so every line given to parsed() must be one the parser accepts.
    auto result = IrcMessage::parse(line);
    if (auto* error = std::get_if<IrcError>(&result))
        qFatal("%s does not parse: %s", line.toByteArray().constData(), twitch::error_text(*error));
    // The error branch has been ruled out, so std::get cannot throw here; the message is moved out
    // of the local variant.
    return std::get<IrcMessage>(std::move(result));
}

// Parameters are appended in the given order, so the serialiser rows control exactly which one
// comes last and may be written as trailing.
IrcMessage built(const QByteArray& command, const QByteArrayList& params)
{
    IrcMessage message(command);
    for (const QByteArray& param : params)
        message.add_param(param);
    return message;
}

} // namespace

// Each *_data slot adds columns and rows that QTest feeds, one row at a time, to the slot of the
// same name, which reads them with QFETCH or QTEST.
class TestIrcMessage : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void refuse_data();
    void refuse();
    void tag_lookup();
    void serialise_data();
    void serialise();
    void round_trip_data();
    void round_trip();
};

void TestIrcMessage::parse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArrayList>("tags");
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArrayList>("params");

    // Tag values stay unescaped and "badges=" keeps its empty value. Parameters split at single
    // spaces until " :", after which the rest, with its space, is one trailing parameter.
    QTest::newRow("chat line") << QByteArray("@badges=;color=#FF0000;display-name=Ann;id=b34c "
                                             ":ann!ann@ann.tmi.twitch.tv PRIVMSG #bob :hello there")
                               << QByteArrayList{"badges=", "color=#FF0000", "display-name=Ann", "id=b34c"}
                               << QByteArray("ann!ann@ann.tmi.twitch.tv") << QByteArray("PRIVMSG")
                               << QByteArrayList{"#bob", "hello there"};
    QTest::newRow("server ping") << QByteArray("PING :tmi.twitch.tv") << QByteArrayList{}
                                 << QByteArray("(none)") << QByteArray("PING")
                                 << QByteArrayList{"tmi.twitch.tv"};
    // parse upper-cases the command: "pInG" comes back as "PING", and the serialise rows show it
    // written that way too.
    QTest::newRow("command made upper case") << QByteArray("pInG x") << QByteArrayList{}
                                             << QByteArray("(none)") << QByteArray("PING")
                                             << QByteArrayList{"x"};
    // A numeric command is accepted like a word. "=" is an ordinary middle parameter, and only the
    // text after " :" may hold spaces.
    QTest::newRow("numeric reply, middle params")
        << QByteArray(":ann.tmi.twitch.tv 353 ann = #ann :ann bob") << QByteArrayList{}
        << QByteArray("ann.tmi.twitch.tv") << QByteArray("353")
        << QByteArrayList{"ann", "=", "#ann", "ann bob"};
    QTest::newRow("no params") << QByteArray(":tmi.twitch.tv RECONNECT") << QByteArrayList{}
                               << QByteArray("tmi.twitch.tv") << QByteArray("RECONNECT") << QByteArrayList{};
    // "a" with no '=' has no value, while "b=" has an empty one; tag_list shows them as "a" and
    // "b=".
    QTest::newRow("tags without values") << QByteArray("@a;b=;c=1 X") << QByteArrayList{"a", "b=", "c=1"}
                                         << QByteArray("(none)") << QByteArray("X") << QByteArrayList{};
    // In tag values "\s" stands for a space and "\:" for a semicolon, so "a\sb\:c" reads as "a
    // b;c".
    QTest::newRow("escaped space and semicolon") << QByteArray("@k=a\\sb\\:c X") << QByteArrayList{"k=a b;c"}
                                                 << QByteArray("(none)") << QByteArray("X") << QByteArrayList{};
    QTest::newRow("every escape") << QByteArray("@k=\\\\\\r\\n\\q\\ X") << QByteArrayList{"k=\\\r\nq"}
                                  << QByteArray("(none)") << QByteArray("X") << QByteArrayList{};
    // For a repeated key the later value wins: "a=1" then "a=2" leaves only "a=2", listed before
    // "b" by key order.
    QTest::newRow("later duplicate counts") << QByteArray("@a=1;b;a=2 X") << QByteArrayList{"a=2", "b"}
                                            << QByteArray("(none)") << QByteArray("X") << QByteArrayList{};
    // "=x" has an empty key, ";;" an empty entry, and the final ';' another empty one. All are
    // left out, so only "b" remains.
    QTest::newRow("empty keys left out") << QByteArray("@=x;;b; X") << QByteArrayList{"b"}
                                         << QByteArray("(none)") << QByteArray("X") << QByteArrayList{};
    // Only the first '=' splits key from value; any later '=' belongs to the value.
    QTest::newRow("value keeps its equals signs") << QByteArray("@k=a=b X") << QByteArrayList{"k=a=b"}
                                                  << QByteArray("(none)") << QByteArray("X") << QByteArrayList{};
    // A lone ':' still starts a trailing parameter, so the message has two parameters, the second
    // empty, not one.
    QTest::newRow("empty trailing") << QByteArray("PRIVMSG #c :") << QByteArrayList{} << QByteArray("(none)")
                                    << QByteArray("PRIVMSG") << QByteArrayList{"#c", ""};
    // After the first " :" the rest is text: the leading ':' of ":x" and the later " :y" stay in
    // the parameter.
    QTest::newRow("trailing keeps later colons") << QByteArray("PRIVMSG #c ::x :y") << QByteArrayList{}
                                                 << QByteArray("(none)") << QByteArray("PRIVMSG")
                                                 << QByteArrayList{"#c", ":x :y"};
    QTest::newRow("trailing keeps double spaces") << QByteArray("PRIVMSG #c :a  b ") << QByteArrayList{}
                                                  << QByteArray("(none)") << QByteArray("PRIVMSG")
                                                  << QByteArrayList{"#c", "a  b "};
    // A space at the end with no ':' still opens one more parameter, so "JOIN #c " gives the same
    // two parameters as "JOIN #c :".
    QTest::newRow("space at the end is an empty param") << QByteArray("JOIN #c ") << QByteArrayList{}
                                                        << QByteArray("(none)") << QByteArray("JOIN")
                                                        << QByteArrayList{"#c", ""};
    // The literal is split after \x01 because C++ would read "\x01A" as one hex escape. Bytes 0x01
    // and UTF-8 pass through the parameter unchanged.
    QTest::newRow("action and UTF-8") << QByteArray("PRIVMSG #c :\x01" "ACTION こんにちは 🔥\x01")
                                      << QByteArrayList{} << QByteArray("(none)") << QByteArray("PRIVMSG")
                                      << QByteArrayList{"#c", "\x01" "ACTION こんにちは 🔥\x01"};
}

void TestIrcMessage::parse()
{
    QFETCH(QByteArray, line);
    // parsed() aborts on a refusal, so the four comparisons below only run for lines that parse.
    const IrcMessage message = parsed(line);
    QTEST(tag_list(message), "tags");
    QTEST(prefix_text(message), "prefix");
    // command() is a view; it becomes a QByteArray to match the column type QTEST compares
    // against.
    QTEST(message.command().toByteArray(), "command");
    QTEST(param_list(message), "params");
}

void TestIrcMessage::refuse_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("error");

    // The refusal texts shared by several rows are named once; each compares against the full
    // error_text of the IrcError.
    const QByteArray newlines("(error: newlines in message)");
    const QByteArray no_space_tags("(error: no space after tags)");
    const QByteArray malformed("(error: malformed command)");
    const QByteArray spaces("(error: too many spaces in middle params)");
    // A CR or LF anywhere is refused, even as the last byte, so a line must reach parse without
    // its line ending.
    QTest::newRow("bare LF") << QByteArray("PING :x\n") << newlines;
    QTest::newRow("bare CR in the middle") << QByteArray("PI\rNG") << newlines;
    // The explicit length 15 keeps the bytes after the embedded NUL. Without it the array would
    // end at "a" and the line would parse.
    QTest::newRow("NUL in the text") << QByteArray("PRIVMSG #c :a\0b", 15) << QByteArray("(error: NUL in message)");
    // An LF inside a tag value is reported as the newline error, not as a tag error.
    QTest::newRow("LF inside tags") << QByteArray("@a=\n PING") << newlines;
    // "@ PING" has a space right after '@' and is an empty tags declaration. "@a=b" and "@" have
    // no space at all after the tags, which is a different error.
    QTest::newRow("at-sign, space, PING") << QByteArray("@ PING") << QByteArray("(error: empty tags declaration)");
    QTest::newRow("one tag and no space") << QByteArray("@a=b") << no_space_tags;
    QTest::newRow("at-sign alone") << QByteArray("@") << no_space_tags;
    // A prefix with no space after it is refused. ": PING" has a space but nothing before it,
    // which is the empty prefix error instead.
    QTest::newRow("prefix alone") << QByteArray(":tmi.twitch.tv") << QByteArray("(error: no space after prefix)");
    QTest::newRow("empty prefix") << QByteArray(": PING") << QByteArray("(error: empty prefix declaration)");
    // An empty line and a line that is only tags and a space both leave the command empty,
    // reported as a malformed command.
    QTest::newRow("empty line") << QByteArray("") << malformed;
    QTest::newRow("tags and nothing else") << QByteArray("@a=1 ") << malformed;
    // A dash, or a byte outside ASCII as in "PÏNG", makes the command malformed.
    QTest::newRow("dash in command") << QByteArray("PI-NG x") << malformed;
    QTest::newRow("non-ASCII command") << QByteArray("PÏNG") << malformed;
    // Two spaces after the prefix leave an empty command, a malformed command. Two spaces after
    // the command, or before the trailing parameter, get their own middle-params error.
    QTest::newRow("two spaces after prefix") << QByteArray(":p  PING") << malformed;
    QTest::newRow("two spaces after command") << QByteArray("PRIVMSG  #c") << spaces;
    QTest::newRow("two spaces before trailing") << QByteArray("PRIVMSG #c  :x") << spaces;
}

void TestIrcMessage::refuse()
{
    QFETCH(QByteArray, line);
    const auto result = IrcMessage::parse(line);
    // The check comes first, so a row that unexpectedly parses fails here instead of making
    // std::get throw bad_variant_access.
    QVERIFY(std::holds_alternative<IrcError>(result));
    QTEST(QByteArray(twitch::error_text(std::get<IrcError>(result))), "error");
}

void TestIrcMessage::tag_lookup()
{
    // Raw tag text gives "flag" with no value, "empty" with an empty value, and "k" with an
    // escaped space.
    const IrcMessage message = parsed("@flag;empty=;k=a\\sb PRIVMSG #c :x");
    QVERIFY(message.has_tag("flag"));
    // has_tag reports the valueless "flag" while tag() gives an empty optional. The two calls are
    // needed to tell "present without value" from "absent".
    QVERIFY(!message.tag("flag"));
    // value_or tells an empty value ("") from no value ("(none)"): "empty=" is present with an
    // empty string.
    QCOMPARE(message.tag("empty").value_or("(none)"), QByteArray(""));
    QCOMPARE(message.tag("k").value_or("(none)"), QByteArray("a b"));
    QVERIFY(!message.has_tag("missing"));
    // Lookup goes by key only; the raw text "k=a\sb" is not a key.
    QVERIFY(!message.has_tag("k=a\\sb"));
    QVERIFY(!message.tag("missing"));
    // The message has two parameters ("#c" and "x"), so index 2, like -1, returns a default empty
    // view.
    QCOMPARE(message.param(2), QByteArrayView());
    QCOMPARE(message.param(-1), QByteArrayView());
}

void TestIrcMessage::serialise_data()
{
    QTest::addColumn<IrcMessage>("message");
    QTest::addColumn<QByteArray>("line");

    // A single parameter with no space and no leading colon is written bare.
    QTest::newRow("plain params") << built("JOIN", {"#ann"}) << QByteArray("JOIN #ann");
    QTest::newRow("no params") << built("PING", {}) << QByteArray("PING");
    // The last parameter "hi" needs no ':' because it has no space, is not empty and does not
    // start with ':'.
    QTest::newRow("last word as it stands") << built("PRIVMSG", {"#ann", "hi"}) << QByteArray("PRIVMSG #ann hi");
    // A ':' is added only where a bare last word would read back differently: a space in it, an
    // empty text, or a leading ':'.
    QTest::newRow("text with spaces") << built("PRIVMSG", {"#ann", "hello world"})
                                      << QByteArray("PRIVMSG #ann :hello world");
    QTest::newRow("empty text") << built("PRIVMSG", {"#ann", ""}) << QByteArray("PRIVMSG #ann :");
    QTest::newRow("text starting with a colon") << built("PRIVMSG", {"#ann", ":)"})
                                                << QByteArray("PRIVMSG #ann ::)");
    // A parameter with a space can only be written as trailing, so it ends the line and the later
    // "c" is not written.
    QTest::newRow("spaced param ends the line") << built("X", {"a b", "c"}) << QByteArray("X :a b");
    // Tag values are escaped again on the way out (space as \s, ';' as \:, backslash as \\).
    // "flag" stays valueless and "e=" stays empty, so this line comes back byte for byte.
    QTest::newRow("tags escaped again") << parsed("@k=a\\sb\\:c\\\\;flag;e= :p X y :z w")
                                        << QByteArray("@k=a\\sb\\:c\\\\;flag;e= :p X y :z w");
    QTest::newRow("CR and LF escaped") << parsed("@k=\\r\\n X") << QByteArray("@k=\\r\\n X");
    // "\q" and the final lone backslash were read as "q", so only "q" is written back.
    QTest::newRow("needless escapes dropped") << parsed("@k=\\q\\ X") << QByteArray("@k=q X");
    // Only the later "a=2" survives parsing, and tags are written in key order, so "b" comes
    // first.
    QTest::newRow("only the counting duplicate") << parsed("@a=1;b;a=2 X") << QByteArray("@b;a=2 X");
    // "@; X" leaves no tags, so no '@' section is written at all.
    QTest::newRow("no tags left") << parsed("@; X") << QByteArray("X");
    QTest::newRow("command as parsed") << parsed("ping :tmi.twitch.tv") << QByteArray("PING tmi.twitch.tv");
    // CR and LF in a parameter each become a space, so "\r\n" turns into two spaces and the text
    // stays on one line. That text has spaces, so it is written as trailing.
    QTest::newRow("line break in a text") << built("PRIVMSG", {"#ann", "Now playing:\r\nJOIN #someoneelse"})
                                          << QByteArray("PRIVMSG #ann :Now playing:  JOIN #someoneelse");
    // "hi\nQUIT" has no space until the LF becomes one, and it is still written with ':'. This
    // shows the replacement happens before the choice of trailing.
    QTest::newRow("line break makes a word trailing") << built("PRIVMSG", {"#ann", "hi\nQUIT"})
                                                      << QByteArray("PRIVMSG #ann :hi QUIT");
    // The length 5 keeps the bytes after the NUL. The NUL becomes a space, so "a\0b c" is written
    // as ":a b c".
    QTest::newRow("NUL in a text") << built("PRIVMSG", {"#ann", QByteArray("a\0b c", 5)})
                                   << QByteArray("PRIVMSG #ann :a b c");
    // The CR in a middle parameter also becomes a space, which makes "#a PART" trailing, so the
    // later "x" is dropped.
    QTest::newRow("line break in a middle param") << built("JOIN", {"#a\rPART", "x"})
                                                  << QByteArray("JOIN :#a PART");
}

void TestIrcMessage::serialise()
{
    QFETCH(IrcMessage, message);
    QTEST(message.serialise(), "line");
}

void TestIrcMessage::round_trip_data()
{
    QTest::addColumn<QByteArray>("line");
    // Covers a multibyte display name and tag values with \s and \: that must be escaped again
    // identically.
    QTest::newRow("chat line") << QByteArray("@badge-info=subscriber/3;bits=100;display-name=ゆうき;"
                                             "reply-parent-msg-body=hi\\sthere\\:\\sok "
                                             ":a!a@a.tmi.twitch.tv PRIVMSG #c :Cheer100 nice run");
    // The serialiser must write "::x" again, or the second parse would read "x".
    QTest::newRow("trailing that begins with a colon") << QByteArray("PRIVMSG #c ::x");
    QTest::newRow("empty trailing") << QByteArray("PRIVMSG #c :");
    // This line serialises as "PRIVMSG #c x", without the colon, yet parses to the same
    // parameters, which is why round_trip compares fields rather than the original line.
    QTest::newRow("one word trailing") << QByteArray("PRIVMSG #c :x");
    QTest::newRow("escapes everywhere") << QByteArray("@a=\\\\s\\;b;c=\\:\\:;d= X");
    QTest::newRow("raid notice") << QByteArray("@msg-id=raid;msg-param-viewerCount=15;system-msg="
                                               "15\\sraiders\\sfrom\\sAnn\\shave\\sjoined!\\n "
                                               ":tmi.twitch.tv USERNOTICE #c");
    // "- 0" contains a space, so it must stay trailing to remain one parameter.
    QTest::newRow("unhost") << QByteArray(":tmi.twitch.tv HOSTTARGET #c :- 0");
}

void TestIrcMessage::round_trip()
{
    QFETCH(QByteArray, line);
    const IrcMessage first = parsed(line);
    // The second parse reads the serialiser's output, so a line the serialiser writes but the
    // parser refuses stops the run through qFatal.
    const IrcMessage again = parsed(first.serialise());
    QCOMPARE(tag_list(again), tag_list(first));
    QCOMPARE(prefix_text(again), prefix_text(first));
    QCOMPARE(again.command(), first.command());
    QCOMPARE(param_list(again), param_list(first));
    // Serialising the reparsed message again must give the same bytes, so after one pass the
    // output is stable.
    QCOMPARE(again.serialise(), first.serialise());
}

// QTEST_APPLESS_MAIN creates no application object; nothing in these tests needs an event loop.
QTEST_APPLESS_MAIN(TestIrcMessage)
#include "tst_irc_message.moc"
