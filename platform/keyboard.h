// The keyboard as the hotkey threads see it: whether a key is down now, and key presses sent
// as if typed. Keys are Windows virtual-key numbers (Shift 16, Ctrl 17, Alt 18, left and
// right Meta 91/92, F1 112 …) whatever the back end, so that the key table and the
// combination test are written once, above every back end.
//
// Threads: a KeyboardBackend is shared by the threads; each thread that polls or sends opens
// a Keyboard of its own from it and uses it on that thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace luma::platform {

namespace vk {
constexpr uint32_t shift = 16;
constexpr uint32_t control = 17;
constexpr uint32_t alt = 18;
constexpr uint32_t left_meta = 91;
constexpr uint32_t right_meta = 92;
} // namespace vk

struct KeyInput {
    uint32_t key;
    bool down;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Whether key is down now; false for a key the back end cannot see.
    virtual bool is_down(uint32_t key) = 0;
    // Sends the inputs in order as one batch; a key the back end cannot press is left out.
    virtual void send(std::span<const KeyInput> inputs) = 0;
};

class KeyboardBackend {
public:
    virtual ~KeyboardBackend() = default;
    // For the log ("X11", "evdev", …).
    virtual const char* name() const = 0;
    // A connection for the calling thread; null when the device cannot be opened.
    virtual std::unique_ptr<Keyboard> open() = 0;
};

// The virtual key that types character c on a US layout, as the key table needs it: letters
// and digits are their own keys, US punctuation the OEM keys (186–192, 219–222), shifted
// characters the key they are on. Nothing for any other character.
std::optional<uint32_t> key_for_character(char32_t c);

} // namespace luma::platform
