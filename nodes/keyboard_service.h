// The process's keyboard service: the hotkey watcher (or the portal's hotkeys) and the key
// sender, each created with
// the first node that needs it over the session's keyboard (platform::keyboard_setup()), the
// timing from the application preferences, and the count of hotkey fields being edited.
// Main thread, except edit_count() (any thread).
#pragma once

#include <QByteArray>

#include <cstdint>

namespace luma::platform {
class KeyboardBackend;
}

namespace luma::nodes {

class HotkeySource;
class KeySender;

// The watcher, or the desktop's shortcut portal; null when hotkeys cannot work here.
HotkeySource* hotkey_source();
// The sender; null when keys cannot be sent in this session.
KeySender* key_sender();

// How long the watcher waits for key changes at a time (where keys are polled, the polling
// interval) and the gap between sent jobs, now and for threads made later.
void set_poll_interval(int32_t ms);
void set_send_gap(int32_t ms);
int32_t poll_interval();
int32_t send_gap();

// Ends both threads and lets go of the portal; the next use makes them anew over the
// keyboard then set up. At exit, and for tests that change the keyboard; no node may hold a
// registration or job.
void stop_keyboard_threads();

// Where keys go through a layout assumed from the system's settings (the desktop's own is
// not visible there), the page line that names it; empty elsewhere.
QByteArray assumed_layout_line(const platform::KeyboardBackend* keyboard);

// The on-hotkey nodes whose hotkey field has keyboard focus; no hotkey fires while above 0.
void enter_hotkey_edit();
void leave_hotkey_edit();
int32_t hotkey_edit_count();

} // namespace luma::nodes
