// X11Keyboard: the keyboard of an X server. Keys going down and up come as XInput 2 raw key
// events, which any client may select on the root window without a grab; a server without
// XInput 2 is polled through XQueryKeymap instead. The layout is the server's keymap, read
// through libxkbcommon and followed through keymap changes and group switches (XKB events).
// Presses go through the XTest extension. Each thread gets its own display connection.
#pragma once

#include "keyboard.h"

#include <QByteArray>

namespace luma::platform {

class X11Keyboard : public KeyboardBackend {
public:
    // display: an X display name; empty for the session's display. raw_events false: poll the
    // key state as on a server without XInput 2.
    explicit X11Keyboard(QByteArray display = {}, bool raw_events = true);

    const char* name() const override { return "X11"; }
    std::unique_ptr<Keyboard> open() override;

private:
    QByteArray display_;
    bool raw_events_;
};

} // namespace luma::platform
