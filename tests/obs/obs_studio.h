// ObsStudio: a real OBS Studio for tests, headless on its own Xvfb with software rendering,
// a private HOME, a small canvas, a generated scene collection and its websocket server on
// loopback (through a preloaded bind shim). Main thread. Owns both processes and ends them
// by their process ids; the HOME (and so OBS's saved state) lives as long as the object.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace luma::test {

class ObsStudio {
public:
    // Scenes "Scene A" (items "Color" and "Media") and "Scene B" (item "Color"); inputs
    // "Color" (a colour source) and "Media" (a media source, which has audio and so can be
    // muted).
    ObsStudio();
    ~ObsStudio();
    ObsStudio(const ObsStudio&) = delete;
    ObsStudio& operator=(const ObsStudio&) = delete;

    // False when OBS did not start; then error() says why. With a password, OBS's websocket
    // server demands authentication.
    bool start(const QString& password = {});
    void stop();
    QByteArray url() const;
    const QString& error() const { return error_; }
    // OBS's own log, for failure messages.
    QString log() const;

    static bool is_installed();

private:
    bool start_display();
    void write_settings();

    QTemporaryDir home_;
    QProcess display_;
    QProcess obs_;
    QString display_name_;
    quint16 port_ = 0;
    QString error_;
};

} // namespace luma::test
