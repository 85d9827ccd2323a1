// PulseServer: a private PulseAudio sound server for tests, in a folder of its own, whose only
// output is a null sink ("luma_test", 48 kHz, without rewinds so its monitor hears every
// sample as played). It records the sink's monitor with parecord and measures recordings with
// sox. On request it also runs a speech-dispatcher that speaks into it. Each is ended by its
// pid when the server goes. Main thread.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace luma::test {

struct Measured {
    double seconds = 0; // from the first to the last sample above the silence threshold
    double peak = 0;    // largest amplitude, 0 to 1
};

class PulseServer {
public:
    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and waits (bounded) until it answers; false with error set if not.
    bool start();
    // "unix:<socket>", for PULSE_SERVER.
    QString address() const;
    QString error;

    // Starts speech-dispatcher on a socket of its own, speaking through this server, and waits
    // (bounded) for its socket; false with error set if not.
    bool start_speech();
    // "unix_socket:<socket>", for SPEECHD_ADDRESS.
    QString speech_address() const;

    // Records the null sink while act runs and half a second after (what is still in the
    // server's buffers); returns the recording's path, replaced by the next recording.
    QString record(const std::function<void()>& act);

    // Starts recording the null sink into a WAV file; stop_recording ends it.
    bool start_recording(const QString& path);
    void stop_recording();

    // Writes a sine tone of seconds into path (its suffix picks the format).
    static bool make_tone(const QString& path, double seconds, int hertz = 440);
    // The sound in a recording; with a band (Hz), only what sounds within it.
    static Measured measure(const QString& path, int low = 0, int high = 0);

private:
    QTemporaryDir folder_;
    QProcess server_;
    QProcess recorder_;
    QProcess speech_;
};

} // namespace luma::test
