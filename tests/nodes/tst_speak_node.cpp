// The speak kind, heard: a private PulseAudio server with a null sink and a speech-dispatcher
// speaking into it; its monitor is recorded and measured.
#include "node_rig.h"

#include "log_capture.h"
#include "pulse_server.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace luma;
using test::Measured;
using test::NodeRig;
using test::PulseServer;

// speech-dispatcher's client library leaks inside spd_open2 (see tests/lsan.supp); the
// suppression finds that frame only with the slow unwinder, as glib keeps no frame pointers.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    // AddressSanitizer reads these options at start-up, before main runs, which is why they come
    // from this exported function rather than from anything the tests do.
    return "fast_unwind_on_malloc=0";
}

namespace {

test::NodeSpec speak_node(const QString& name, const QString& text, bool wait)
{
    // Every property is given as name, type name and text, so wait becomes the text "true" or
    // "false" rather than a bool.
    return {name, "io.ostrand.speak", {{"text", "string", text}, {"wait", "bool", wait ? "true" : "false"}}};
}

QByteArray described(const Measured& measured)
{
    // Serves as the failure message of QVERIFY2, so a failed bound shows what was heard, for
    // example "2.4 s, peak 0.31".
    return QByteArray::number(measured.seconds) + " s, peak " + QByteArray::number(measured.peak);
}

// Each post of this sentence supplies who=Ann, so each utterance carries the same data and
// recordings of one and of two sentences can be compared by length.
const char* const sentence = "{who} followed the channel, thank you very much";

} // namespace

class TestSpeakNode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void speaks_and_waits();
    void sentences_queue_in_order();
    void chosen_voice_speaks();
    void without_an_engine_events_pass_on_data();
    void without_an_engine_events_pass_on();

private:
    Measured recorded(const std::function<void()>& act);

    PulseServer server_;
};

void TestSpeakNode::initTestCase()
{
    // Runs once before every test; the audio server and speech service started here are shared by
    // all of them, and a failure here stops the whole run.
    QVERIFY2(server_.start(), qPrintable(server_.error));
    QVERIFY2(server_.start_speech(), qPrintable(server_.error));
    // Points the node's speech client at the private speech service;
    // without_an_engine_events_pass_on changes this briefly and sets it back to this same address.
    qputenv("SPEECHD_ADDRESS", server_.speech_address().toUtf8());
}

Measured TestSpeakNode::recorded(const std::function<void()>& act)
{
    // The server records its sink's monitor while act runs, and measure reduces that recording to
    // a length in seconds and a peak.
    return PulseServer::measure(server_.record(act));
}

void TestSpeakNode::speaks_and_waits()
{
    // One rack R: the speak node followed by After, a pass node whose arrivals land in rig.log.
    NodeRig rig({{"R", {speak_node("Speak", sentence, true), {"After", "test.pass"}}}});
    QCOMPARE(rig.node_name("Speak"), QString("Say \"%1\" and wait").arg(sentence));
    // An engine answers: the page does not say otherwise.
    QVERIFY(!rig.labels("Speak").join(' ').contains("no speech engine"));
    qint64 passed_after = 0;
    const Measured measured = recorded([&] {
        QElapsedTimer clock;
        clock.start();
        rig.post("R", "e1", {{"who", "Ann"}});
        // The 60 s timeout leaves room for slow synthesis on a loaded machine.
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 60000));
        passed_after = clock.elapsed();
    });
    // More than a second of sound, peaking above 0.05, means the sentence was actually heard
    // rather than silence or a click.
    QVERIFY2(measured.seconds > 1.0 && measured.peak > 0.05, described(measured));
    // The event went on once the sentence had been spoken.
    QVERIFY2(passed_after >= qint64(measured.seconds * 1000 * 0.8),
             QByteArray::number(passed_after) + " ms for " + described(measured));
}

void TestSpeakNode::sentences_queue_in_order()
{
    NodeRig rig({{"A", {speak_node("SpeakA", sentence, true), {"AfterA", "test.pass"}}},
                 {"B", {speak_node("SpeakB", sentence, true), {"AfterB", "test.pass"}}}});
    // One sentence alone gives the baseline length under the same conditions as the pair recorded
    // next.
    const Measured one = recorded([&] {
        rig.post("A", "alone", {{"who", "Ann"}});
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 60000));
    });
    // Cleared so that the next wait for two entries counts only the two new events.
    rig.log.clear();
    const Measured measured = recorded([&] {
        rig.post("A", "first", {{"who", "Ann"}});
        rig.post("B", "second", {{"who", "Ann"}});
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 2; }, 60000));
    });
    // Both spoken whole, one after the other: the second did not cut the first short.
    QCOMPARE(rig.log, QStringList({"AfterA:event:first", "AfterB:event:second"}));
    // For a single sentence of 2.0 s the pair must last more than 3.4 s; a second sentence that
    // cut off the first would leave barely more than one sentence of sound.
    QVERIFY2(measured.seconds > 1.7 * one.seconds, described(measured) + " for one sentence of " + described(one));
}

void TestSpeakNode::chosen_voice_speaks()
{
    NodeRig rig({{"R", {
        {"Speak", "io.ostrand.speak", {{"text", "string", "Hallo, wie geht es dir heute?"}, {"voice", "int", "5"},
                                       {"language", "string", "de"}, {"rate", "int", "50"}, {"wait", "bool", "true"}}},
        {"After", "test.pass"},
    }}});
    auto* select = rig.page("Speak")->findChild<QComboBox*>();
    QVERIFY(select);
    // Eight voice choices are listed, item 0 standing for the engine's default, and the stored
    // voice 5 shows as "Female 2".
    QCOMPARE(select->count(), 8);
    QCOMPARE(select->itemText(0), "Male 1 (the engine's default)");
    QCOMPARE(select->currentText(), "Female 2");
    const Measured measured = recorded([&] {
        // Posted without data, since the German text has no placeholder to fill.
        rig.post("R", "e1");
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 60000));
    });
    // The shorter German sentence gets a lower bound of half a second instead of one second.
    QVERIFY2(measured.seconds > 0.5 && measured.peak > 0.05, described(measured));
}

void TestSpeakNode::without_an_engine_events_pass_on_data()
{
    // The missing-engine case runs twice, once with wait on and once with it off.
    QTest::addColumn<bool>("wait");
    QTest::newRow("waiting") << true;
    QTest::newRow("not waiting") << false;
}

void TestSpeakNode::without_an_engine_events_pass_on()
{
    QFETCH(bool, wait);
    // A server that is not there (and is not started for a socket it does not own).
    QTemporaryDir nowhere;
    qputenv("SPEECHD_ADDRESS", ("unix_socket:" + nowhere.filePath("none")).toUtf8());
    // Created before the rig, so lines logged while the node is being built are caught as well.
    test::LogCapture log;
    NodeRig rig({{"R", {speak_node("Speak", sentence, wait), {"After", "test.pass"}}}});
    qputenv("SPEECHD_ADDRESS", server_.speech_address().toUtf8());
    QVERIFY2(rig.labels("Speak").first().startsWith("Text cannot be read aloud: no speech engine answers."),
             qPrintable(rig.labels("Speak").join('\n')));
    rig.post("R", "e1", {{"who", "Ann"}});
    // Uses the default timeout, since no speech is spoken and nothing has to wait for it.
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));
    // Exactly one "Speak:" line appears across construction and the event, and it names the
    // missing engine.
    QCOMPARE(log.lines.filter("Speak:").size(), 1);
    QVERIFY(log.lines.filter("Speak:").first().startsWith("Speak: no speech engine:"));
}

QTEST_MAIN(TestSpeakNode)
#include "tst_speak_node.moc"
