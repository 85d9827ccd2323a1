#include "keyboard_setup.h"

#include "keyboard_evdev.h"
#include "keyboard_portal.h"
#include "keyboard_x11.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <X11/Xlib.h>

#include <optional>

namespace luma::platform {

namespace {

std::optional<KeyboardSetup>& current()
{
    static std::optional<KeyboardSetup> setup;
    return setup;
}

bool x11_display_opens()
{
    Display* display = XOpenDisplay(nullptr);
    if (display)
        XCloseDisplay(display);
    return display != nullptr;
}

SessionFacts probe_session()
{
    SessionFacts facts;
    facts.wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                    || qgetenv("XDG_SESSION_TYPE") == "wayland";
    facts.x11 = !facts.wayland && x11_display_opens();
    // Only where X11 cannot serve: opening every input device is not free.
    if (!facts.x11) {
        facts.input_readable = can_read_keyboards();
        facts.uinput_writable = can_write_uinput();
    }
    facts.portal = facts.wayland && !facts.input_readable
                   && portal_offers_shortcuts(QDBusConnection::sessionBus());
    return facts;
}

KeyboardSetup setup_for(const SessionFacts& facts)
{
    const KeyboardWays ways = choose_ways(facts);
    KeyboardSetup setup;
    setup.wayland = facts.wayland;
    if (ways.watch == WatchWay::x11 || ways.send == SendWay::x11) {
        auto x11 = std::make_shared<X11Keyboard>();
        setup.watch = ways.watch == WatchWay::x11 ? x11 : nullptr;
        setup.send = ways.send == SendWay::x11 ? x11 : nullptr;
    }
    if (ways.watch == WatchWay::evdev || ways.send == SendWay::uinput) {
        auto evdev = std::make_shared<EvdevKeyboard>(kernel_evdev_layer(), system_layout());
        if (ways.watch == WatchWay::evdev)
            setup.watch = evdev;
        if (ways.send == SendWay::uinput)
            setup.send = evdev;
    }
    if (ways.watch == WatchWay::portal) {
        setup.portal = std::make_shared<ShortcutPortal>(QDBusConnection::sessionBus());
        // A D-Bus object goes while the application and its bus are still there.
        qAddPostRoutine([] { current()->portal.reset(); });
    }
    return setup;
}

void log_setup(const KeyboardSetup& setup)
{
    const char* watch = setup.watch ? setup.watch->name() : setup.portal ? "desktop portal" : "none";
    const char* send = setup.send ? setup.send->name() : "none";
    qInfo("Keyboard: hotkeys through %s, keys sent through %s", watch, send);
}

} // namespace

KeyboardWays choose_ways(const SessionFacts& facts)
{
    KeyboardWays ways;
    const bool x11 = !facts.wayland && facts.x11;
    if (x11)
        ways.watch = WatchWay::x11;
    else if (facts.input_readable)
        ways.watch = WatchWay::evdev;
    else if (facts.wayland && facts.portal)
        ways.watch = WatchWay::portal;
    if (x11)
        ways.send = SendWay::x11;
    else if (facts.uinput_writable)
        ways.send = SendWay::uinput;
    return ways;
}

const KeyboardSetup& keyboard_setup()
{
    if (!current()) {
        current() = setup_for(probe_session());
        log_setup(*current());
    }
    return *current();
}

void set_keyboard_setup(KeyboardSetup setup)
{
    current() = std::move(setup);
    log_setup(*current());
}

} // namespace luma::platform
