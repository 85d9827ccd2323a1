#include "keyboard_x11.h"

#include <QtGlobal>

#include <cstdio>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XKMformat.h>
#include <X11/extensions/XKBfile.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <xkbcommon/xkbcommon.h>

#include <atomic>
#include <bitset>
#include <mutex>
#include <utility>

namespace luma::platform {

namespace {

// The default Xlib handlers end the process; a lost server or a refused request must only
// end the connection's use.
int ignore_error(Display*, XErrorEvent* error)
{
    qWarning("Keyboard: X11 request refused (error %d)", int(error->error_code));
    return 0;
}

void connection_lost(Display*, void* lost)
{
    static_cast<std::atomic<bool>*>(lost)->store(true);
}

using KeyBits = std::bitset<256>;

class X11Connection : public Keyboard {
public:
    X11Connection(Display* display, bool raw_events) : display_(display)
    {
        XSetIOErrorExitHandler(display_, connection_lost, &lost_);
        int event = 0, error = 0, major = 0, minor = 0;
        xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
        if (!xtest_)
            qWarning("Keyboard: the X server has no XTest extension; keys cannot be sent");
        int opcode = 0;
        major = XkbMajorVersion;
        minor = XkbMinorVersion;
        if (XkbQueryExtension(display_, &opcode, &xkb_event_, &error, &major, &minor)) {
            XkbSelectEvents(display_, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                            XkbNewKeyboardNotifyMask | XkbMapNotifyMask);
            XkbSelectEventDetails(display_, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        } else {
            xkb_event_ = -1;
        }
        int xi_major = 2, xi_minor = 2;
        xi2_ = raw_events && XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event, &error)
               && XIQueryVersion(display_, &xi_major, &xi_minor) == Success;
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        load_keymap();
    }

    ~X11Connection() override
    {
        if (context_)
            xkb_context_unref(context_);
        if (!lost_)
            XCloseDisplay(display_);
    }

    std::vector<KeyInput> changes(int32_t ms) override
    {
        if (!watching_)
            watch();
        if (!lost_ && pending_.empty() && XEventsQueued(display_, QueuedAfterFlush) == 0) {
            pollfd descriptor = {ConnectionNumber(display_), POLLIN, 0};
            poll(&descriptor, 1, ms);
        }
        if (!drain())
            return {};
        if (!raw_) {
            // A poll loses the order of what changed since the last: releases first, then
            // modifiers down, then the other keys, as a user presses a combination.
            const KeyBits now = keymap_bits();
            const auto changed = [&](uint32_t code) { return now[code] != down_[code]; };
            for (uint32_t code = 8; code < 256; ++code) {
                if (changed(code) && !now[code])
                    note(code, false);
            }
            for (const bool modifiers : {true, false}) {
                for (uint32_t code = 8; code < 256; ++code) {
                    if (changed(code) && (layout_.modifier_of(code) != 0) == modifiers)
                        note(code, true);
                }
            }
        }
        return std::exchange(pending_, {});
    }

    void rest() override
    {
        if (!watching_)
            return;
        watching_ = false;
        if (raw_) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XIEventMask mask = {XIAllMasterDevices, int(sizeof bits), bits};
            XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
            raw_ = false;
        }
        drain();
        pending_.clear();
    }

    std::vector<uint32_t> held() override
    {
        std::vector<uint32_t> codes;
        if (!drain())
            return codes;
        const KeyBits bits = keymap_bits();
        for (uint32_t code = 8; code < 256; ++code) {
            if (bits[code])
                codes.push_back(code);
        }
        return codes;
    }

    KeyboardLayout layout() override
    {
        drain();
        return layout_;
    }

    void send(std::span<const KeyInput> inputs) override
    {
        if (!xtest_ || !drain())
            return;
        for (const KeyInput& input : inputs)
            XTestFakeKeyEvent(display_, input.code, input.down, CurrentTime);
        XSync(display_, False);
    }

private:
    // Asks for the raw key events (the first call of changes(): a sender never reads them)
    // and takes the keys held at that moment as the known state.
    void watch()
    {
        watching_ = true;
        if (xi2_) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawKeyPress);
            XISetMask(bits, XI_RawKeyRelease);
            XIEventMask mask = {XIAllMasterDevices, int(sizeof bits), bits};
            raw_ = XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1) == Success;
        }
        if (!raw_)
            qInfo("Keyboard: the X server sends no raw key events; polling the key state");
        // Changes still on their way from before are in the state read now.
        XSync(display_, False);
        drain();
        pending_.clear();
        down_ = keymap_bits();
    }

    KeyBits keymap_bits()
    {
        KeyBits bits;
        if (lost_)
            return bits;
        char keys[32] = {};
        XQueryKeymap(display_, keys);
        for (uint32_t code = 0; code < 256; ++code)
            bits[code] = (keys[code / 8] >> (code % 8)) & 1;
        return bits;
    }

    // A change of one key; a key reported down again while down is its repeat.
    void note(uint32_t code, bool down)
    {
        if (code >= 256 || down_[code] == down)
            return;
        down_[code] = down;
        pending_.push_back({code, down});
    }

    // Reads what the server sent: key changes (while watching) for changes(), layout changes
    // into the layout. False once the server is gone.
    bool drain()
    {
        bool reload = false;
        while (!lost_ && XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == GenericEvent && event.xcookie.extension == xi_opcode_
                && XGetEventData(display_, &event.xcookie)) {
                const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
                if (watching_ && (raw->evtype == XI_RawKeyPress || raw->evtype == XI_RawKeyRelease))
                    note(uint32_t(raw->detail), raw->evtype == XI_RawKeyPress);
                XFreeEventData(display_, &event.xcookie);
            } else if (event.type == xkb_event_) {
                const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
                if (xkb->any.xkb_type == XkbStateNotify)
                    layout_ = layout_.in_group(uint32_t(xkb->state.group));
                else
                    reload = true;
            } else if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                reload = true;
            }
        }
        if (reload && !lost_)
            load_keymap();
        return !lost_;
    }

    // The server's keymap as XKB text, compiled by libxkbcommon: what the server's own
    // clients type, remapped keys included.
    void load_keymap()
    {
        if (!context_ || xkb_event_ < 0)
            return;
        XkbDescPtr description = XkbGetKeyboard(display_, XkbAllComponentsMask, XkbUseCoreKbd);
        char* text = nullptr;
        size_t size = 0;
        FILE* file = description ? open_memstream(&text, &size) : nullptr;
        XkbFileInfo info = {};
        info.type = XkmKeymapFile;
        info.xkb = description;
        const bool written = file && XkbWriteXKBKeymap(file, &info, False, False, nullptr, nullptr);
        if (file)
            fclose(file);
        if (description)
            XkbFreeKeyboard(description, 0, True);
        xkb_keymap* keymap = written ? xkb_keymap_new_from_buffer(context_, text, size, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                                  XKB_KEYMAP_COMPILE_NO_FLAGS)
                                     : nullptr;
        free(text);
        if (!keymap) {
            qWarning("Keyboard: the X server's keymap cannot be read");
            return;
        }
        XkbStateRec state = {};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        layout_ = KeyboardLayout(keymap, state.group);
    }

    Display* display_;
    std::atomic<bool> lost_ = false;
    bool xtest_ = false;
    int xkb_event_ = -1;
    int xi_opcode_ = -1;
    bool xi2_ = false;
    bool watching_ = false;
    bool raw_ = false;
    KeyBits down_;
    std::vector<KeyInput> pending_;
    xkb_context* context_ = nullptr;
    KeyboardLayout layout_;
};

} // namespace

X11Keyboard::X11Keyboard(QByteArray display, bool raw_events)
    : display_(std::move(display)), raw_events_(raw_events)
{
    static std::once_flag handler;
    std::call_once(handler, [] { XSetErrorHandler(ignore_error); });
}

std::unique_ptr<Keyboard> X11Keyboard::open()
{
    // libXtst and libXi make their per-process extension records on first use without a
    // lock: two threads opening at once would each make one.
    static std::mutex opening;
    std::lock_guard lock(opening);
    Display* display = XOpenDisplay(display_.isEmpty() ? nullptr : display_.constData());
    if (!display)
        return nullptr;
    return std::make_unique<X11Connection>(display, raw_events_);
}

} // namespace luma::platform
