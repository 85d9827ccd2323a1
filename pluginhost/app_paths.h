// The application's folders: where the executable and its plugins are installed, and where
// per-user data is written. Main thread. Tests point both at folders of their own.
#pragma once

#include <QString>

namespace luma::pluginhost {

// The executable's folder; plugins live in its "/plugins".
QString install_dir();
// The application data location (may not exist yet).
QString data_dir();
// Creates the data location if needed and makes it readable by its owner only (it holds
// account tokens and logs); an existing folder is tightened too. False when it cannot be.
bool secure_data_dir();

// Replaces both folders for the rest of the process; empty texts restore the real ones.
void set_app_paths_for_testing(const QString& install, const QString& data);

} // namespace luma::pluginhost
