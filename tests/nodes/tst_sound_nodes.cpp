// The play sound and stop sounds kinds, heard: a private PulseAudio server with a null sink
// plays what the racks play, and its monitor is recorded and measured.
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

namespace {

// Builds a play sound node from a path and the wait flag, which goes in as the text "true" or
// "false"; the path is passed as given, so it may hold the {folder} placeholder that the posted
// event's values fill in.
test::NodeSpec play_node(const QString& name, const QString& path, bool wait)
{
    return {name, "io.ostrand.playsound", {{"path", "string", path}, {"wait", "bool", wait ? "true" : "false"}}};
}

// Played whole: not short of expected by more than a tenth. A stream that stalls on a busy
// machine stretches the span between a sound's first and last sample, so the upper bound is
// loose; it still tells a sound played twice.
bool near(double seconds, double expected)
{
    // For a 1.0 s tone this accepts 0.9 to 1.5 s and for the 3.0 s tone 2.7 to 4.5 s, so a 1 s
    // sound heard twice, about 2 s, fails.
    return seconds >= expected * 0.9 && seconds <= expected * 1.5;
}

QByteArray described(const Measured& measured)
{
    // Turns a measurement into the failure message, so a failed check shows the length and peak it
    // saw.
    return QByteArray::number(measured.seconds) + " s, peak " + QByteArray::number(measured.peak);
}

} // namespace

// Runs all its tests against one PulseServer and one temporary folder of generated tones, both set
// up once by initTestCase before any test plays.
class TestSoundNodes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void plays_the_file_data();
    void plays_the_file();
    void sounds_overlap();
    void stop_sounds_data();
    void stop_sounds();
    void unplayable_files_pass_on_data();
    void unplayable_files_pass_on();
    void output_is_kept_by_name();

private:
    // Every test names its sound files through this, so they all resolve inside the one temporary
    // folder.
    QString path(const QString& name) const { return files_.filePath(name); }
    // Records while act runs and a little after it.
    Measured recorded(const std::function<void()>& act, int low = 0, int high = 0);

    PulseServer server_;
    QTemporaryDir files_;
};

// The server is started before PULSE_SERVER is set because its address only exists once it runs,
// and before any rack plays so that playback goes to it.
void TestSoundNodes::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.error));
    // Qt Multimedia plays through the private server.
    qputenv("PULSE_SERVER", server_.address().toUtf8());
    for (const char* name : {"tone.wav", "tone.ogg", "tone.flac"})
        QVERIFY(PulseServer::make_tone(path(name), 1.0));
    QVERIFY(PulseServer::make_tone(path("long.wav"), 3.0));
    // high.wav gets a third argument of 880, which sounds_overlap picks out with the band from 800
    // to 960 when it measures the shared recording.
    QVERIFY(PulseServer::make_tone(path("high.wav"), 1.0, 880));
}

// Records the server's output while act runs and measures it; low and high are handed on to
// measure as a band, so a caller can measure a single tone.
Measured TestSoundNodes::recorded(const std::function<void()>& act, int low, int high)
{
    return PulseServer::measure(server_.record(act), low, high);
}

void TestSoundNodes::plays_the_file_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("wav") << "tone.wav";
    QTest::newRow("ogg") << "tone.ogg";
    QTest::newRow("flac") << "tone.flac";
}

void TestSoundNodes::plays_the_file()
{
    QFETCH(QString, file);
    NodeRig rig({{"R", {play_node("Play", "{folder}/" + file, true), {"After", "test.pass"}}}});
    QCOMPARE(rig.node_name("Play"), "Play " + file + " and wait");
    // The clock starts just before the post, so the time at which After passes the event tells
    // whether the node waited for its 1.0 s sound.
    qint64 passed_after = 0;
    const Measured measured = recorded([&] {
        QElapsedTimer clock;
        clock.start();
        rig.post("R", "e1", {{"folder", files_.path().toUtf8()}});
        // After is the rack's only logging node, so one log line means the event got past the
        // waiting Play node.
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
        passed_after = clock.elapsed();
    });
    QVERIFY2(near(measured.seconds, 1.0) && measured.peak > 0.1, described(measured));
    // Waiting: the event went on once the sound had played, not before.
    QVERIFY2(passed_after >= 900, QByteArray::number(passed_after));
}

void TestSoundNodes::sounds_overlap()
{
    // Neither node waits, so each After passes its event at once while its sound plays on.
    NodeRig rig({{"Low", {play_node("PlayLow", path("tone.wav"), false), {"AfterLow", "test.pass"}}},
                 {"High", {play_node("PlayHigh", path("high.wav"), false), {"AfterHigh", "test.pass"}}}});
    // High starts 300 ms into Low, and the recording runs 1200 ms past that post, long enough for
    // the 1 s high tone to finish.
    const auto play_both = [&] {
        rig.post("Low", "low");
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }));
        QTest::qWait(300);
        rig.post("High", "high");
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 2; }));
        QTest::qWait(1200);
    };
    // Recorded once, measured per tone: the second sound does not cut the first short.
    const QString file = server_.record(play_both);
    const Measured low = PulseServer::measure(file, 390, 490);
    const Measured high = PulseServer::measure(file, 800, 960);
    QVERIFY2(near(low.seconds, 1.0), described(low));
    QVERIFY2(near(high.seconds, 1.0), described(high));
    // The whole recording should span about 1.3 s, the 300 ms offset plus one second; anything at
    // or under 1.2 s means the two sounds did not sound side by side.
    QVERIFY2(PulseServer::measure(file).seconds > 1.2, described(PulseServer::measure(file)));
}

void TestSoundNodes::stop_sounds_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("stops");
    QTest::newRow("all") << true << QString() << true;
    QTest::newRow("that file") << false << "long.wav" << true;
    QTest::newRow("another file") << false << "tone.wav" << false;
}

// long.wav plays for 3.0 s and the stop comes 700 ms in: a stop cuts the span to between 0.3 and
// 2.0 s, while the "another file" row names tone.wav, which is not playing, so long.wav plays out
// near 3.0 s.
void TestSoundNodes::stop_sounds()
{
    QFETCH(bool, all);
    QFETCH(QString, file);
    QFETCH(bool, stops);
    NodeRig rig({{"Sounds", {play_node("Play", path("long.wav"), true), {"AfterPlay", "test.pass"}}},
                 {"Stopping", {{"Stop", "io.ostrand.stopsounds", {{"all", "bool", all ? "true" : "false"},
                                                              {"path", "string", file.isEmpty() ? QString() : "{folder}/" + file}}},
                           {"AfterStop", "test.pass"}}}});
    // With all set the node is named for every sound; otherwise it names the file given in the
    // data row.
    QCOMPARE(rig.node_name("Stop"), all ? "Stop sounds" : "Stop " + file);
    const Measured measured = recorded([&] {
        rig.post("Sounds", "play");
        QTest::qWait(700);
        rig.post("Stopping", "stop", {{"folder", files_.path().toUtf8()}});
        // A waiting event goes on when its sound is stopped.
        QVERIFY(rig.wait_for([&] { return rig.log.contains("AfterPlay:event:play"); }, 30000));
    });
    // Checked only after AfterPlay has been seen, so the stop event has had its time to pass too.
    QVERIFY(rig.log.contains("AfterStop:event:stop"));
    if (stops)
        QVERIFY2(measured.seconds > 0.3 && measured.seconds < 2.0, described(measured));
    else
        QVERIFY2(near(measured.seconds, 3.0), described(measured));
}

void TestSoundNodes::unplayable_files_pass_on_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("wait");
    QTest::addColumn<QString>("logged");
    QTest::newRow("missing") << "absent.wav" << false << "Play sound: {path} cannot be read";
    QTest::newRow("missing, waiting") << "absent.wav" << true << "Play sound: {path} cannot be read";
    QTest::newRow("not a sound, waiting") << "text.wav" << true << "Play sound: {path} cannot be played: *";
}

// text.wav is rewritten with plain text on each run, and absent.wav is never created, so the rows
// cover a file that is missing and one that exists but is no sound.
void TestSoundNodes::unplayable_files_pass_on()
{
    QFETCH(QString, file);
    QFETCH(bool, wait);
    QFETCH(QString, logged);
    QFile text(path("text.wav"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a sound at all\n");
    text.close();
    NodeRig rig({{"R", {play_node("Play", path(file), wait), {"After", "test.pass"}}}});
    test::LogCapture log;
    rig.post("R", "e1");
    QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    const QStringList lines = log.lines.filter("Play sound:");
    QCOMPARE(lines.size(), 1);
    // {path} becomes the real path before the wildcard conversion, so the "*" in the last row
    // matches whatever reason the player gives.
    const QString pattern = QRegularExpression::wildcardToRegularExpression(QString(logged).replace("{path}", path(file)));
    QVERIFY2(QRegularExpression(pattern).match(lines.first()).hasMatch(), qPrintable(lines.first()));
}

// "Studio Out" is not among the server's outputs, yet the node keeps it by name, listed with "(not
// connected)" and still selected, rather than dropping it.
void TestSoundNodes::output_is_kept_by_name()
{
    NodeRig rig({{"R", {
        {"Play", "io.ostrand.playsound", {{"path", "string", path("tone.wav")}, {"device", "string", "Studio Out"}, {"wait", "bool", "true"}}},
        {"After", "test.pass"},
    }}});
    // The check assumes the page's first combo box is the output selector.
    auto* select = rig.page("Play")->findChild<QComboBox*>();
    QVERIFY(select);
    QStringList texts;
    for (int i = 0; i < select->count(); ++i)
        texts << select->itemText(i);
    QCOMPARE(texts, QStringList({"System default", "Null Output", "Studio Out (not connected)"}));
    QCOMPARE(select->currentText(), "Studio Out (not connected)");
    // Meanwhile it plays on the system default, and says so.
    test::LogCapture log;
    const Measured measured = recorded([&] {
        rig.post("R", "e1");
        QVERIFY(rig.wait_for([&] { return rig.log.size() == 1; }, 30000));
    });
    QVERIFY2(near(measured.seconds, 1.0), described(measured));
    QCOMPARE(log.lines.filter("Play sound:"),
             QStringList({"Play sound: the output \"Studio Out\" is not connected; playing on the system default"}));
}

QTEST_MAIN(TestSoundNodes)
#include "tst_sound_nodes.moc"
