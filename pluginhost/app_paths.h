// The application's folders: where the executable and its plugins are installed, and where
// per-user data is written. Main thread. Tests point both at folders of their own.
#pragma once

#include <QString>

namespace luma::pluginhost {

// The folder of the executable's real file (bin/lumawell is a link into it); plugins live in
// its "/plugins".
QString install_dir();
// The application data location (may not exist yet).
QString data_dir();
// Creates the data location if needed and makes it readable by its owner only (it holds
// account tokens and logs); an existing folder is tightened too. False when it cannot be.
bool secure_data_dir();
// The user's own plugins, scanned after the install folder's; the plugin installer writes here
// when the install folder cannot be written. Also the parent of every plugin's data folder.
QString user_plugins_dir();

// Replaces both folders for the rest of the process; empty texts restore the real ones.
void set_app_paths_for_testing(const QString& install, const QString& data);

} // namespace luma::pluginhost
