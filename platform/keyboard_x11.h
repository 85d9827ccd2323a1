// X11Keyboard: the keyboard of an X server. Key state from XQueryKeymap, presses through the
// XTest extension; each thread gets its own display connection. Virtual keys become keysyms
// and, through the current layout, key codes, so a hotkey follows the user's layout.
#pragma once

#include "keyboard.h"

#include <QByteArray>

#include <array>

namespace luma::platform {

class X11Keyboard : public KeyboardBackend {
public:
    // display: an X display name; empty for the session's display.
    explicit X11Keyboard(QByteArray display = {});

    const char* name() const override { return "X11"; }
    std::unique_ptr<Keyboard> open() override;

private:
    QByteArray display_;
};

// The keysyms that count as key (0 where there is none): the first is the one pressed,
// either one being down counts as the key being down.
std::array<unsigned long, 2> keysyms_of(uint32_t key);

} // namespace luma::platform
