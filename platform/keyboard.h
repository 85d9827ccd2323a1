// The keyboard as the hotkey threads see it: keys going down and up as they happen, the keys
// held now, the layout in use, and key presses sent as if typed. Keys are xkb key codes (an X
// server's key codes; Linux input codes + 8) whatever the back end; what a key types comes
// from the layout (keyboard_layout.h), so the combination test is written once, above every
// back end.
//
// Threads: a KeyboardBackend is shared by the threads; each thread that watches or sends opens
// a Keyboard of its own from it and uses it on that thread only.
#pragma once

#include "keyboard_layout.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace luma::platform {

struct KeyInput {
    uint32_t code;
    bool down;
    bool operator==(const KeyInput&) const = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // The keys that went down or up since the last call, in order, waiting up to ms for the
    // first. A key held down and repeating is reported once.
    virtual std::vector<KeyInput> changes(int32_t ms) = 0;
    // No key changes are kept from now until the next changes(), which reports none of
    // what happened meanwhile (a watch nobody reads would fill memory).
    virtual void rest() {}
    // The keys down now.
    virtual std::vector<uint32_t> held() = 0;
    // The layout in use now (follows layout changes and group switches).
    virtual KeyboardLayout layout() = 0;
    // Sends the inputs in order as one batch.
    virtual void send(std::span<const KeyInput> inputs) = 0;
};

class KeyboardBackend {
public:
    virtual ~KeyboardBackend() = default;
    // For the log ("X11", "evdev", …).
    virtual const char* name() const = 0;
    // A connection for the calling thread; null when the device cannot be opened.
    virtual std::unique_ptr<Keyboard> open() = 0;
    // Where the back end cannot see the desktop's layout: the layout it uses instead, for the
    // hotkey pages to name. Empty where keys follow the desktop's own layout.
    virtual QString assumed_layout() const { return {}; }
};

// The keysym that names a Qt key: a character's lower-case keysym, or the keysym of a named
// key the key table lists; nothing for any other key.
std::optional<uint32_t> keysym_of_qt_key(int qt_key);
// A keysym's xkb name ("udiaeresis", "F5"); empty for none.
QString keysym_name(uint32_t keysym);

} // namespace luma::platform
