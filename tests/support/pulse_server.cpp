/*
 * Runs a private PulseAudio daemon and, on demand, a speech-dispatcher. Both are confined to
 * folder_ through HOME and the XDG variables. parecord records whatever reaches the null sink
 * luma_test. start must succeed before record, because recording reads the sink's monitor at
 * address(); start_speech is optional and points speech-dispatcher at the same daemon through
 * PULSE_SERVER. record wraps an action between start_recording and stop_recording, and measure
 * runs sox over the WAV file to get the length and peak of its audible part. When start or
 * start_speech fails, error holds the reason.
 */
#include "pulse_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace luma::test {

namespace {

// Runs a program to its end (bounded); its standard error, where sox writes its statistics.
QByteArray run(const QString& program, const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // Each run is bounded at 30 s and killed past it. ok is true only for a normal exit with code
    // 0, and standard error is returned either way.
    const bool ended = process.waitForFinished(30000);
    if (!ended)
        process.kill();
    if (ok)
        *ok = ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardError();
}

// The server and the recorder end with the test, however it ends.
void end_with_parent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

} // namespace

PulseServer::PulseServer()
{
    for (QProcess* process : {&server_, &recorder_, &speech_})
        process->setChildProcessModifier(end_with_parent);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", folder_.path());
    environment.insert("XDG_RUNTIME_DIR", folder_.path());
    environment.insert("XDG_CONFIG_HOME", folder_.path());
    // Without this variable the daemon finds no session bus through its environment.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    server_.setProcessEnvironment(environment);
    // PULSE_SERVER is added after server_ took its copy, so only speech_ sees it; parecord and
    // pactl get --server instead.
    environment.insert("PULSE_SERVER", address());
    speech_.setProcessEnvironment(environment);
    speech_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    speech_.setStandardOutputFile(QProcess::nullDevice());
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server_.setStandardOutputFile(QProcess::nullDevice());
}

PulseServer::~PulseServer()
{
    stop_recording();
    for (QProcess* process : {&speech_, &server_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished(10000);
    }
}

QString PulseServer::address() const
{
    return "unix:" + folder_.filePath("socket");
}

bool PulseServer::start()
{
    // -n skips the default configuration. The unix socket lives in folder_ with anonymous access,
    // next to a 48000 Hz null sink whose monitor is recorded.
    server_.start("pulseaudio", {
        "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
        "--log-level=error", "--log-target=stderr",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + folder_.filePath("socket"),
        "--load=module-null-sink sink_name=luma_test rate=48000 norewinds=1",
    });
    if (!server_.waitForStarted(10000)) {
        error = "pulseaudio does not start (scripts/setup --tests installs it): " + server_.errorString();
        return false;
    }
    // pactl info is polled every 100 ms for up to 30 s, stopping early if the daemon has exited;
    // each pactl call has its own 30 s bound inside run.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        bool ok = false;
        run("pactl", {"--server=" + address(), "info"}, &ok);
        if (ok)
            return true;
        if (server_.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    error = "pulseaudio does not answer";
    return false;
}

QString PulseServer::speech_address() const
{
    return "unix_socket:" + folder_.filePath("speech");
}

bool PulseServer::start_speech()
{
    speech_.start("speech-dispatcher", {"--run-single", "--timeout", "0", "--communication-method",
                                        "unix_socket", "--socket-path", folder_.filePath("speech"),
                                        "--pid-file", folder_.filePath("speech.pid"),
                                        "--log-dir", folder_.path()});
    if (!speech_.waitForStarted(10000)) {
        error = "speech-dispatcher does not start (scripts/setup --tests installs it): " + speech_.errorString();
        return false;
    }
    const QDeadlineTimer deadline(30000);
    // The socket file appearing counts as ready, and the wait ends early if speech-dispatcher
    // exits.
    while (!deadline.hasExpired() && speech_.state() == QProcess::Running) {
        if (QFile::exists(folder_.filePath("speech")))
            return true;
        QThread::msleep(100);
    }
    error = "speech-dispatcher does not open its socket";
    return false;
}

QString PulseServer::record(const std::function<void()>& act)
{
    const QString file = folder_.filePath("recording.wav");
    // Removing the old file keeps a failed recording from leaving an earlier one in place.
    QFile::remove(file);
    if (!start_recording(file))
        return {};
    act();
    // Events run for 500 ms after act, in slices of at most 20 ms, so sound still queued or
    // playing reaches the sink before recording stops.
    const QDeadlineTimer tail(500);
    while (!tail.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    stop_recording();
    return file;
}

bool PulseServer::start_recording(const QString& path)
{
    recorder_.start("parecord", {"--server=" + address(), "--device=luma_test.monitor",
                                 "--latency-msec=20", "--rate=48000", "--channels=1",
                                 "--file-format=wav", path});
    return recorder_.waitForStarted(10000);
}

void PulseServer::stop_recording()
{
    if (recorder_.state() == QProcess::NotRunning)
        return;
    // parecord finishes its file on SIGTERM.
    recorder_.terminate();
    // The second wait reaps the process after a kill.
    if (!recorder_.waitForFinished(10000))
        recorder_.kill();
    recorder_.waitForFinished(10000);
}

bool PulseServer::make_tone(const QString& path, double seconds, int hertz)
{
    bool ok = false;
    // Writes a mono 48000 Hz sine at half amplitude; 0.5 seconds at 440 Hz gives "synth 0.5 sine
    // 440 vol 0.5".
    run("sox", {"-n", "-r", "48000", "-c", "1", path, "synth", QString::number(seconds), "sine",
                QString::number(hertz), "vol", "0.5"}, &ok);
    return ok;
}

Measured PulseServer::measure(const QString& path, int low, int high)
{
    QStringList effects;
    // A high above 0 adds a band-pass from low to high Hz, so 300 and 3400 give "300-3400"; a high
    // of 0 skips filtering.
    if (high > 0)
        effects << "sinc" << "-t" << "60" << QString("%1-%2").arg(low).arg(high);
    // Silence cut off both ends: what is left is the sound.
    effects << "silence" << "1" << "0.01" << "0.5%" << "reverse" << "silence" << "1" << "0.01"
            << "0.5%" << "reverse" << "stat";
    // No ok is asked for, so a failed sox gives empty text and both values read as 0.
    const QByteArray stat = run("sox", QStringList{path, "-n"} + effects);
    Measured measured;
    const auto value = [&](const char* name) {
        // Takes the number after "name:", so "Maximum amplitude:  0.498" gives 0.498; a missing
        // line captures empty text, which converts to 0.
        const QRegularExpression line(QString(name) + R"(:\s*(-?[0-9.]+))");
        return line.match(QString::fromLatin1(stat)).captured(1).toDouble();
    };
    measured.seconds = value("Length \\(seconds\\)");
    // The peak is the larger magnitude of the two extremes, so 0.49 and -0.5 give 0.5.
    measured.peak = std::max(value("Maximum amplitude"), -value("Minimum amplitude"));
    return measured;
}

} // namespace luma::test
