// Which keyboard back ends this session can use, chosen once per process at first use and
// logged once. Main thread.
//
// Why: in a Wayland session XWayland's key state only changes while one of its own windows
// has focus and XTest presses reach only X clients, so X11 serves X11 sessions only. Reading
// /dev/input and writing /dev/uinput work in any session the user has the rights for, and a
// Wayland desktop may offer global shortcuts (not key presses) through its portal.
#pragma once

#include "keyboard.h"

#include <memory>

namespace luma::platform {

class ShortcutPortal;

enum class WatchWay { x11, evdev, portal, none };
enum class SendWay { x11, uinput, none };

// What was found about the session.
struct SessionFacts {
    bool wayland = false;         // WAYLAND_DISPLAY set or XDG_SESSION_TYPE "wayland"
    bool x11 = false;             // the session's X display opens
    bool input_readable = false;  // some /dev/input keyboard can be read
    bool uinput_writable = false; // /dev/uinput can be written
    bool portal = false;          // the desktop portal offers GlobalShortcuts
};

struct KeyboardWays {
    WatchWay watch = WatchWay::none;
    SendWay send = SendWay::none;
};

KeyboardWays choose_ways(const SessionFacts& facts);

struct KeyboardSetup {
    std::shared_ptr<KeyboardBackend> watch; // watched for hotkeys; null when not
    std::shared_ptr<KeyboardBackend> send;  // presses keys; null when keys cannot be sent
    std::shared_ptr<ShortcutPortal> portal; // hotkeys through the desktop's shortcut portal
    bool wayland = false;
};

// The process's keyboard; found and logged on the first call.
const KeyboardSetup& keyboard_setup();
// Replaces the process's keyboard (tests, a chosen X display); only while no node uses it.
void set_keyboard_setup(KeyboardSetup setup);

} // namespace luma::platform
