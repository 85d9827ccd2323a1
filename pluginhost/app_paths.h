// The application's folders: where the executable and its plugins are installed, and where
// per-user data is written. Main thread. Tests point both at folders of their own.
#pragma once

#include <QString>

namespace luma::pluginhost {

// The executable's folder; plugins live in its "/plugins".
QString install_dir();
// The application data location (may not exist yet).
QString data_dir();

// Replaces both folders for the rest of the process; empty texts restore the real ones.
void set_app_paths_for_testing(const QString& install, const QString& data);

} // namespace luma::pluginhost
