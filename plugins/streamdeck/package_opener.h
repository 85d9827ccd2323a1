// Opening the companion Stream Deck package from the preferences page: with the desktop's
// handler for it; when the desktop cannot open it, its folder is shown with the package
// selected and a box says what to do with it. Main thread.
//
// Why a seam: whether the desktop has a handler is the desktop's business; tests replace
// both ways of reaching it.
#pragma once

#include <QString>

#include <functional>

namespace streamdeck {

struct Desktop {
    // Opens file with its handler; false when the desktop could not.
    std::function<bool(const QString& file)> open;
    // Shows the folder holding file, file selected where the file manager can.
    std::function<void(const QString& file)> show_in_folder;
};

// The plugin's way to the desktop (the file manager over D-Bus, else Qt's desktop services).
Desktop& desktop();

void open_package(const QString& file);

} // namespace streamdeck
