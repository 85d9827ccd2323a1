// The locale text format, the locale list, component locales and translations.
#include "locale/component_locale.h"
#include "locale/line_format.h"
#include "locale/locale_list.h"
#include "locale/translation.h"
#include "pluginhost/plugin.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace luma::locale;
using luma::test::LogCapture;

namespace {

// Reports each parsed entry as one "section|key|value" string, in the order the parser gives them,
// so a data row can state a whole parse as a string list. An entry before any section header has
// an empty first field: "a=b" gives "|a|b".
QStringList parsed(QByteArrayView text)
{
    QStringList lines;
    parse_line_format(text, [&lines](const QByteArray& section, const QByteArray& key,
                                     const QByteArray& value) {
        lines << QString::fromUtf8(section + '|' + key + '|' + value);
    });
    return lines;
}

// A locale folder in a temporary directory, with one file per code.
class LocaleFolder {
public:
    // Writes lines as they are; escaped() protects a text's backslashes from the format.
    void write(const QString& code, const QByteArray& text)
    {
        // The file is named after the code plus ".ini". The locale tests rely on this name: after
        // writing "en-US", a ComponentLocale for that folder logs strings loaded for en-US.
        QFile file(dir.filePath(code + ".ini"));
        // QVERIFY returns only from write, not from the calling test. If the file did not open,
        // nothing is written and the test goes on without that file.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString path() const { return dir.path(); }
    // Doubles every backslash so that the format's escape handling turns each pair back into one.
    // E.\%2.%2 is written as E.\\%2.%2 and read back as E.\%2.%2.
    static QByteArray escaped(QByteArray text) { return text.replace("\\", "\\\\"); }

    // QTemporaryDir deletes the folder and every file written into it when the LocaleFolder is
    // destroyed.
    QTemporaryDir dir;
};

// Builds a Translation of key against locale and lets add push the arguments in order. It returns
// what finish() produced; the Translation exists only for the length of this call.
QByteArray translate(const ComponentLocale& locale, const char* key,
                     const std::function<void(Translation&)>& add)
{
    Translation translation(&locale, key);
    add(translation);
    return translation.finish();
}

} // namespace

class TestLocale : public QObject {
    Q_OBJECT
private slots:
    void line_format_data();
    void line_format();
    void locale_list_reads_names_and_parents();
    void lookup_falls_back_and_reports_missing_keys();
    void applying_languages_follows_parents();
    void extends_in_a_circle_ends();
    void singular_rewriting_data();
    void singular_rewriting();
    void substitution_data();
    void substitution();
    void exports_translate_through_the_plugin_record();
    void every_shipped_language_has_every_text();
};

void TestLocale::line_format_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("plain") << QByteArray("a=b") << QStringList({"|a|b"});
    // Spaces and tabs on both sides of the key and of the value are trimmed, and so is the final
    // newline.
    QTest::newRow("blanks trimmed") << QByteArray("  \tkey \t=  value \t\n") << QStringList({"|key|value"});
    // A line whose first non-blank character is # or ; is a comment, even when it holds an equals
    // sign.
    QTest::newRow("comments") << QByteArray("# a=b\n  ; c=d\ne=f") << QStringList({"|e|f"});
    // A bracketed name opens a section and its blanks are trimmed. Entries before the first header
    // have an empty section, as "|x|1" shows.
    QTest::newRow("sections") << QByteArray("x=1\n[ en-US ]\ny=2\n[de]\nz=3")
                              << QStringList({"|x|1", "en-US|y|2", "de|z|3"});
    QTest::newRow("no equals ignored") << QByteArray("just text\nk=v") << QStringList({"|k|v"});
    QTest::newRow("crlf") << QByteArray("a=1\r\nb=2\r\n") << QStringList({"|a|1", "|b|2"});
    // Text after the closing quote is dropped, while the spaces inside the quotes are kept.
    QTest::newRow("quoted keeps spaces") << QByteArray("k = \"  a b  \" ignored") << QStringList({"|k|  a b  "});
    // A quote that is never closed runs to the end of the line.
    QTest::newRow("quoted unclosed") << QByteArray("k = \"open") << QStringList({"|k|open"});
    // Outside quotes, \" is a literal quote and does not start a quoted value.
    QTest::newRow("escaped quotes unquoted") << QByteArray("k = \\\"x\\\"") << QStringList({"|k|\"x\""});
    QTest::newRow("escaped quote inside quotes") << QByteArray("k = \"a\\\"b\"") << QStringList({"|k|a\"b"});
    QTest::newRow("control escapes") << QByteArray("k=\\b\\f\\n\\r\\tx") << QStringList({"|k|\b\f\n\r\tx"});
    QTest::newRow("unicode") << QByteArray("k=\\u00e9\\u20AC") << QStringList({"|k|é€"});
    // \x takes two hex digits and gives a Unicode code point. \xe9 therefore becomes é in UTF-8,
    // not the single byte 0xE9.
    QTest::newRow("hex is a code point") << QByteArray("k=\\x41\\xe9") << QStringList({"|k|Aé"});
    QTest::newRow("short escapes dropped") << QByteArray("k=a\\u12\\xZb") << QStringList({"|k|a12Zb"});
    QTest::newRow("backslash escapes") << QByteArray("k=\\\\ \\= \\q") << QStringList({"|k|\\ = q"});
    // A backslash at the end of a line joins the next line to it. The blanks on both sides of the
    // join are kept, so "first " and " second" give two spaces between the words.
    QTest::newRow("continuation") << QByteArray("k = first \\\n second\nz=1")
                                  << QStringList({"|k|first  second", "|z|1"});
    // Escapes also work in section names and keys: \] does not close the section and \= does not
    // split the key from the value.
    QTest::newRow("escaped key and section") << QByteArray("[s\\]x]\na\\=b=c")
                                             << QStringList({"s]x|a=b|c"});
    QTest::newRow("empty value") << QByteArray("k=") << QStringList({"|k|"});
    QTest::newRow("empty text") << QByteArray() << QStringList();
    // A lone backslash at the very end of the text is dropped.
    QTest::newRow("trailing backslash") << QByteArray("k=v\\") << QStringList({"|k|v"});
}

void TestLocale::line_format()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QCOMPARE(parsed(text), lines);
}

void TestLocale::locale_list_reads_names_and_parents()
{
    LogCapture log(QtDebugMsg);
    const LocaleList list = LocaleList::parse("[fr-FR]\nName=Français\nExtends=en-GB,en-US\nFlag=x\n"
                                              "[en-US]\nName=English\n[de-DE]\nExtends=en-US\nExtends=fr-FR\n");
    // codes() comes back sorted, not in the order of the file (fr-FR, en-US, de-DE).
    QCOMPARE(list.codes(), QByteArrayList({"de-DE", "en-US", "fr-FR"}));
    QCOMPARE(list.entry("fr-FR")->name, QByteArray("Français"));
    // A comma list of parents is split and kept in the order written.
    QCOMPARE(list.entry("fr-FR")->extends, QByteArrayList({"en-GB", "en-US"}));
    // A second Extends line adds to the parents instead of replacing the first.
    QCOMPARE(list.entry("de-DE")->extends, QByteArrayList({"en-US", "fr-FR"}));
    QVERIFY(!list.entry("xx"));
    // Only Flag is reported; Name and Extends are known keys.
    QCOMPARE(log.lines, QStringList({"Unknown key Flag in locale list file"}));

    LogCapture missing;
    // A file that can't be read gives an empty list and exactly one warning, with more text after
    // the colon.
    QVERIFY(LocaleList::read("/nonexistent/locale.ini").codes().isEmpty());
    QCOMPARE(missing.lines.size(), 1);
    QVERIFY(missing.lines[0].startsWith("Couldn't read locale list file: "));
}

void TestLocale::lookup_falls_back_and_reports_missing_keys()
{
    LocaleFolder folder;
    folder.write("en-US", "Hello=Hello\nBye=Goodbye\n");
    LogCapture log(QtInfoMsg);
    // Construction already loads the en-US file and logs how many strings it found.
    ComponentLocale locale("io.example", folder.path());
    QCOMPARE(log.take(), QStringList({"io.example locale: Loaded 2 strings for en-US"}));

    QCOMPARE(QByteArray(locale.lookup("Bye")), QByteArray("Goodbye"));
    // A null key looks up as an empty string.
    QCOMPARE(QByteArray(locale.lookup(nullptr)), QByteArray(""));
    const char* key = "Missing.Key";
    QCOMPARE(locale.lookup(key), key);
    QCOMPARE(log.take(), QStringList({"io.example locale: Missing.Key = ??"}));

    LocaleFolder empty;
    // With no en-US file, both the failure and a count of 0 are logged, and the locale is still
    // constructed.
    ComponentLocale without("io.other", empty.path());
    QCOMPARE(log.lines.size(), 2);
    QVERIFY(log.lines[0].startsWith("io.other locale: Couldn't find locale file for en-US: "));
    QCOMPARE(log.lines[1], "io.other locale: Loaded 0 strings for en-US");
}

void TestLocale::applying_languages_follows_parents()
{
    LocaleFolder folder;
    folder.write("en-US", "A=en A\nB=en B\nC=en C\n");
    folder.write("de-DE", "A=de A\n");
    folder.write("fr-FR", "A=fr A\nB=fr B\n");
    const LocaleList list = LocaleList::parse(
        "[en-US]\nName=English\n[de-DE]\nExtends=fr-FR\n[fr-FR]\nName=Français\n");
    ComponentLocale locale("app", folder.path());

    LogCapture log(QtInfoMsg);
    // Applying de-DE reads de-DE and then its parent fr-FR. en-US was loaded at construction and
    // is not logged again.
    locale.apply_language("de-DE", list);
    QCOMPARE(log.take(), QStringList({"app locale: Loaded 1 strings for de-DE",
                                      "app locale: Loaded 2 strings for fr-FR"}));
    // Each key comes from the nearest language that has it: A from de-DE, B from fr-FR and C from
    // the en-US fallback.
    QCOMPARE(QByteArray(locale.lookup("A")), QByteArray("de A"));
    QCOMPARE(QByteArray(locale.lookup("B")), QByteArray("fr B"));
    QCOMPARE(QByteArray(locale.lookup("C")), QByteArray("en C"));

    // The fallback language is copied, not read again.
    locale.apply_language("en-US", list);
    QVERIFY(log.take().isEmpty());
    QCOMPARE(QByteArray(locale.lookup("A")), QByteArray("en A"));

    // An unknown code is reported, and A still gives the en-US text.
    locale.apply_language("xx-XX", list);
    QCOMPARE(log.take(), QStringList({"Couldn't load unknown locale xx-XX"}));
    QCOMPARE(QByteArray(locale.lookup("A")), QByteArray("en A"));
}

void TestLocale::extends_in_a_circle_ends()
{
    LocaleFolder folder;
    folder.write("en-US", "A=en\n");
    folder.write("a", "A=a\n");
    folder.write("b", "B=b\n");
    // a extends b and b extends a, so a walk through the parents has to stop at codes it has
    // already met. b also names a code that is not in the list.
    const LocaleList list = LocaleList::parse("[a]\nExtends=b\n[b]\nExtends=a,missing\n");
    ComponentLocale locale("app", folder.path());
    LogCapture log;
    locale.apply_language("a", list);
    // B exists only in b.ini, so b was loaded on the way from a.
    QCOMPARE(QByteArray(locale.lookup("B")), QByteArray("b"));
    // Only the unlisted code is reported; meeting a again logs nothing.
    QCOMPARE(log.lines, QStringList({"Couldn't load unknown locale missing"}));
}

void TestLocale::singular_rewriting_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("tag"); // 1 plain int, 2 plural int, 4 plural float
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("looked_up");

    // A plural argument of exactly 1 replaces its placeholder in the key with Singular before the
    // lookup. Other values keep the key unchanged.
    QTest::newRow("plural one") << QByteArray("N.%1") << 2 << 1.0 << QByteArray("N.Singular");
    QTest::newRow("plural two") << QByteArray("N.%1") << 2 << 2.0 << QByteArray("N.%1");
    QTest::newRow("plural zero") << QByteArray("N.%1") << 2 << 0.0 << QByteArray("N.%1");
    // A plain int of 1 never rewrites the key.
    QTest::newRow("plain one") << QByteArray("N.%1") << 1 << 1.0 << QByteArray("N.%1");
    QTest::newRow("plural float one") << QByteArray("N.%1") << 4 << 1.0 << QByteArray("N.Singular");
    // A float plural rewrites only for exactly 1.0, not for 1.5.
    QTest::newRow("plural float 1.5") << QByteArray("N.%1") << 4 << 1.5 << QByteArray("N.%1");
    // Only the placeholder of the argument under test, %2, is rewritten. %1, which is filled by
    // text, stays.
    QTest::newRow("second placeholder") << QByteArray("T.%1.%2") << 2 << 1.0 << QByteArray("T.%1.Singular");
    // The escaped \%2 is not a placeholder and stays as written, so only the later %2 becomes
    // Singular.
    QTest::newRow("escaped placeholder") << QByteArray("E.\\%2.%2") << 2 << 1.0 << QByteArray("E.\\%2.Singular");
}

void TestLocale::singular_rewriting()
{
    QFETCH(QByteArray, key);
    QFETCH(int, tag);
    QFETCH(double, value);
    QFETCH(QByteArray, looked_up);
    LocaleFolder folder;
    // The file holds only the key the rewrite should produce. found therefore comes back only if
    // the lookup used exactly that key.
    folder.write("en-US", LocaleFolder::escaped(looked_up) + "=found\n");
    ComponentLocale locale("app", folder.path());
    // Argument 1 is text; the argument under test is argument 2 for two-placeholder keys.
    const bool second = key.contains("%2");
    LogCapture log;
    const QByteArray text = translate(locale, key.constData(), [&](Translation& t) {
        if (second)
            t.add_text("first");
        if (tag == 1)
            t.add_int(int(value));
        else if (tag == 2)
            t.add_int_plural(int(value));
        else
            t.add_float_plural(value);
    });
    QCOMPARE(text, QByteArray("found"));
    // An empty log means the lookup made no missing-key report.
    QVERIFY(log.lines.isEmpty());
}

void TestLocale::substitution_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // The expected texts use the system locale's formatting, so the rows hold whatever locale the
    // test runs under.
    const QByteArray number = QLocale::system().toString(1234567).toUtf8();
    // Floats are expected in 'g' format with six significant digits; in an English locale
    // 0.1234567 becomes 0.123457.
    const QByteArray real = QLocale::system().toString(0.1234567, 'g', 6).toUtf8();
    QTest::newRow("in order") << QByteArray("%1 got %2 and %3") << "word got " + number + " and " + real;
    QTest::newRow("repeated and reordered") << QByteArray("%2 %1 %1") << number + " word word";
    // Only five arguments are added, so %6 stays as written.
    QTest::newRow("too few arguments") << QByteArray("%1 %6") << QByteArray("word %6");
    // %0 is not a placeholder and a lone % stays.
    QTest::newRow("zero") << QByteArray("%0%") << QByteArray("%0%");
    QTest::newRow("escaped") << QByteArray("\\%1 \\\\ %1\\") << QByteArray("%1 \\ word");
    // Argument 5 is a null text, and it is substituted as empty.
    QTest::newRow("null text") << QByteArray("[%5]") << QByteArray("[]");
    // An index too large for any argument leaves the whole placeholder as written.
    QTest::newRow("many digits") << QByteArray("%99999999999") << QByteArray("%99999999999");
}

void TestLocale::substitution()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    LocaleFolder folder;
    // The text is escaped so that the file gives it back byte for byte as the value of K.
    folder.write("en-US", "K=" + LocaleFolder::escaped(text) + "\n");
    ComponentLocale locale("app", folder.path());
    // The arguments map as follows: %1 is word, %2 is 1234567, %3 is 0.1234567, %4 is 2.0 and %5
    // is the null text.
    const QByteArray result = translate(locale, "K", [](Translation& t) {
        t.add_text("word");
        t.add_int(1234567);
        t.add_float(0.1234567);
        t.add_float(2.0);
        t.add_text(nullptr);
    });
    QCOMPARE(result, expected);
}

void TestLocale::exports_translate_through_the_plugin_record()
{
    QTemporaryDir install;
    QVERIFY(QDir(install.path()).mkpath("locale"));
    QFile file(install.filePath("locale/en-US.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Hi = Hello %1\nItems.%1 = %1 items\nItems.Singular = one item\nLong = %1%1%1\n");
    file.close();
    // The record reads its texts from the locale folder under the install path given here.
    luma::pluginhost::Plugin record("io.example", install.path());
    luma_plugin* plugin = luma::pluginhost::to_handle(&record);

    LogCapture log;
    // Without any argument the text comes back with %1 left unfilled.
    QCOMPARE(QByteArray(luma_plugin_tr(plugin, "Hi")), QByteArray("Hello %1"));
    luma_tr* tr = luma_plugin_tr_arg(plugin, "Hi");
    luma_tr_str(tr, "Ann");
    // luma_tr_end returns a string the caller owns and frees with luma_string_destroy.
    char* owned = luma_tr_end(tr);
    QCOMPARE(QByteArray(owned), QByteArray("Hello Ann"));
    luma_string_destroy(owned);

    char buffer[256];
    // The _str form writes into the caller's buffer. A count of 1 selects Items.Singular.
    luma_plugin_tr_plural_str(plugin, "Items.%1", 1, buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("one item"));
    // A count of 3 keeps Items.%1 and fills %1 with 3.
    owned = luma_plugin_tr_plural(plugin, "Items.%1", 3);
    QCOMPARE(QByteArray(owned), QByteArray("3 items"));
    luma_string_destroy(owned);

    // A 300-byte result is cut to 255 bytes and a NUL.
    tr = luma_plugin_tr_arg(plugin, "Long");
    // Three copies of 100 x's make the 300 bytes.
    luma_tr_str(tr, QByteArray(100, 'x').constData());
    // The buffer is filled with z first, so a missing NUL would show up as z's after the x's.
    std::memset(buffer, 'z', sizeof buffer);
    luma_tr_end_str(tr, buffer);
    QCOMPARE(QByteArray(buffer), QByteArray(255, 'x'));
    QVERIFY(log.lines.isEmpty());

    // A null plugin returns the key itself.
    QCOMPARE(QByteArray(luma_plugin_tr(nullptr, "Key")), QByteArray("Key"));
    // A translation started on a null plugin still ends, and it writes the key with its
    // placeholder unfilled.
    luma_tr_end_str(luma_plugin_tr_arg(nullptr, "Key.%1"), buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("Key.%1"));
}

// The macro only generates main. every_shipped_language_has_every_text, defined after it, is still
// run, because the class declaration lists it as a slot.
QTEST_GUILESS_MAIN(TestLocale)
void TestLocale::every_shipped_language_has_every_text()
{
    // The application's folder and each plugin's: every key of en-US must be in every other
    // language offered, or that language shows English in places.
    QStringList folders{SOURCE_DIR "/app/locale"};
    // Each plugin directory that ships an en-US.ini counts as a locale folder.
    const QDir plugins(SOURCE_DIR "/plugins");
    for (const QString& plugin : plugins.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (QFileInfo::exists(plugins.filePath(plugin + "/locale/en-US.ini")))
            folders << plugins.filePath(plugin + "/locale");
    }
    // At least one plugin folder must have been found; otherwise only the application would be
    // checked.
    QVERIFY(folders.size() > 1);
    const LocaleList list = LocaleList::read(SOURCE_DIR "/app/locale.ini");
    // de-DE must be offered, so an unreadable locale list fails here instead of passing with
    // nothing to compare.
    QVERIFY(list.codes().contains("de-DE"));
    // keys returns an empty list when the file can't be opened, so a missing language file reports
    // every English key of that folder.
    const auto keys = [](const QString& path) {
        QFile file(path);
        QByteArrayList found;
        if (file.open(QIODevice::ReadOnly))
            parse_line_format(file.readAll(), [&found](const QByteArray&, const QByteArray& key,
                                                       const QByteArray&) { found << key; });
        return found;
    };
    QStringList missing;
    for (const QString& folder : folders) {
        const QByteArrayList english = keys(folder + "/en-US.ini");
        QVERIFY2(!english.isEmpty(), qPrintable(folder));
        for (const QByteArray& code : list.codes()) {
            // en-US is the reference, so it is not compared with itself.
            if (code == ComponentLocale::fallback_code)
                continue;
            const QByteArrayList translated = keys(folder + '/' + code + ".ini");
            for (const QByteArray& key : english) {
                if (!translated.contains(key))
                    missing << QDir(SOURCE_DIR).relativeFilePath(folder) + ' ' + code + ": " + key;
            }
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join('\n')));
}

#include "tst_locale.moc"
