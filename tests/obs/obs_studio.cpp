/*
 * Runs a real OBS for the tests. The constructor picks a free port and writes the settings,
 * profile and scene collection into a temporary HOME; start brings up Xvfb on first use, then
 * launches OBS with a cleared environment that points at that display and HOME and preloads the
 * bind shim. stop and the destructor end OBS by terminating it and, after a timeout, killing it,
 * while the display and HOME stay for the object's lifetime, so OBS can be started again against
 * the same state.
 */
#include "obs_studio.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>

namespace luma::test {

namespace {

constexpr int start_timeout_ms = 10000;
constexpr int stop_timeout_ms = 10000;

// OBS 29.0.2 as OBS writes it into LastVersion: major << 24 | minor << 16 | patch.
constexpr char last_version[] = "486539266";

// Both scenes include the colour source, and only Scene A includes the media source; scene items
// point at their sources through source_uuid, so those ids must match the uuid of the source
// entries below.
constexpr char scene_collection[] = R"({
 "name": "Lumawell", "current_scene": "Scene A", "current_program_scene": "Scene A",
 "scene_order": [{"name": "Scene A"}, {"name": "Scene B"}],
 "sources": [
  {"id": "scene", "versioned_id": "scene", "name": "Scene A",
   "uuid": "a0000000-0000-4000-8000-000000000001",
   "settings": {"id_counter": 2, "items": [
     {"name": "Color", "source_uuid": "c0000000-0000-4000-8000-000000000001", "visible": true, "id": 1},
     {"name": "Media", "source_uuid": "c0000000-0000-4000-8000-000000000002", "visible": true, "id": 2}]}},
  {"id": "scene", "versioned_id": "scene", "name": "Scene B",
   "uuid": "a0000000-0000-4000-8000-000000000002",
   "settings": {"id_counter": 1, "items": [
     {"name": "Color", "source_uuid": "c0000000-0000-4000-8000-000000000001", "visible": true, "id": 1}]}},
  {"id": "color_source", "versioned_id": "color_source_v3", "name": "Color",
   "uuid": "c0000000-0000-4000-8000-000000000001", "settings": {"width": 64, "height": 64}},
  {"id": "ffmpeg_source", "versioned_id": "ffmpeg_source", "name": "Media",
   "uuid": "c0000000-0000-4000-8000-000000000002", "settings": {}}
 ]})";

bool write_file(const QString& path, const QByteArray& text)
{
    // Parent directories are created first; the result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

quint16 free_port()
{
    // Listening without a port lets the system choose one; the probe closes when it goes out of
    // scope, leaving the number free for OBS.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

void end(QProcess& process)
{
    // Returning early means stop on an OBS that never started, or has already ended, does nothing.
    if (process.state() == QProcess::NotRunning)
        return;
    // Asks the process to end, and kills it only if it has not finished within 10 s.
    process.terminate();
    if (!process.waitForFinished(stop_timeout_ms)) {
        process.kill();
        process.waitForFinished(stop_timeout_ms);
    }
}

} // namespace

ObsStudio::ObsStudio()
{
    // The port has to be known before write_settings, which writes it into global.ini.
    port_ = free_port();
    write_settings();
}

ObsStudio::~ObsStudio()
{
    // OBS is ended before the X server it draws on.
    stop();
    end(display_);
}

bool ObsStudio::is_installed()
{
    // OBS, Xvfb and the websocket plugin must all be present, the plugin at a fixed system path.
    return !QStandardPaths::findExecutable("obs").isEmpty() &&
           !QStandardPaths::findExecutable("Xvfb").isEmpty() &&
           QFile::exists("/usr/lib/x86_64-linux-gnu/obs-plugins/obs-websocket.so");
}

bool ObsStudio::start(const QString& password)
{
    // The display starts only once and is reused by later calls to start after a stop.
    if (display_name_.isEmpty() && !start_display())
        return false;
    // A fresh environment is built, so nothing from the test process reaches OBS except the
    // entries inserted here.
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
    env.insert("DISPLAY", display_name_);
    // The tests' own offscreen platform must not reach OBS.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("LD_PRELOAD", LOOPBACK_BIND_SHIM);
    obs_.setProcessEnvironment(env);
    obs_.setWorkingDirectory(home_.path());
    obs_.setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps earlier runs' output across restarts; log() returns only the last 4000
    // bytes.
    obs_.setStandardOutputFile(home_.path() + "/obs-output.txt", QIODevice::Append);
    QStringList arguments{"--multi", "--disable-missing-files-check", "--websocket_port",
                          QString::number(port_), "--websocket_ipv4_only"};
    // The settings file leaves authentication off, so a password given here is what turns it on
    // for this run.
    if (!password.isEmpty())
        arguments << "--websocket_password" << password;
    obs_.start("obs", arguments);
    if (!obs_.waitForStarted(start_timeout_ms)) {
        error_ = "OBS did not start: " + obs_.errorString();
        return false;
    }
    return true;
}

void ObsStudio::stop()
{
    end(obs_);
}

QByteArray ObsStudio::url() const
{
    return "127.0.0.1:" + QByteArray::number(port_);
}

QString ObsStudio::log() const
{
    QFile file(home_.path() + "/obs-output.txt");
    // Only the tail is kept, enough to explain a failure without flooding the test output.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(4000)) : QString();
}

bool ObsStudio::start_display()
{
    // Xvfb picks a free display itself and writes its number to the given descriptor.
    display_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!display_.waitForStarted(start_timeout_ms)) {
        error_ = "Xvfb did not start: " + display_.errorString();
        return false;
    }
    QByteArray number;
    // Reads until a full line arrives, with each wait up to 10 s, since the number may come in
    // pieces.
    while (!number.contains('\n') && display_.waitForReadyRead(start_timeout_ms))
        number += display_.readAllStandardOutput();
    if (!number.contains('\n')) {
        error_ = "Xvfb did not report its display: " + QString::fromUtf8(display_.readAllStandardError());
        return false;
    }
    // Output such as "99\n" becomes the display name ":99".
    display_name_ = ':' + QString::fromLatin1(number.trimmed());
    return true;
}

void ObsStudio::write_settings()
{
    const QString config = home_.path() + "/.config/obs-studio";
    write_file(config + "/global.ini",
               QByteArray("[General]\nFirstRun=true\nLastVersion=") + last_version +
                   "\n\n[Basic]\nProfile=Lumawell\nProfileDir=Lumawell\n"
                   "SceneCollection=Lumawell\nSceneCollectionFile=Lumawell\n\n"
                   "[OBSWebSocket]\nFirstLoad=false\nServerEnabled=true\nServerPort=" +
                   QByteArray::number(port_) +
                   "\nAlertsEnabled=false\nAuthRequired=false\nServerPassword=\n");
    // A small canvas at 10 fps keeps software rendering light on a shared machine.
    write_file(config + "/basic/profiles/Lumawell/basic.ini",
               "[General]\nName=Lumawell\n\n[Video]\nBaseCX=640\nBaseCY=360\nOutputCX=640\n"
               "OutputCY=360\nFPSType=1\nFPSInt=10\n");
    write_file(config + "/basic/scenes/Lumawell.json", scene_collection);
}

} // namespace luma::test
