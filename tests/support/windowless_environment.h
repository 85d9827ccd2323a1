// The environment of a second Lumawell process started by a test: its data folder and
// single-instance socket inside home, and no display of any kind, so it runs as it would on
// a server (or fails as it would there).
#pragma once

#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace luma::test {

inline QProcessEnvironment windowless_environment(const QTemporaryDir& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    environment.insert("XDG_DATA_HOME", home.filePath("share"));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

} // namespace luma::test
