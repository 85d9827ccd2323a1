#include "keyboard_service.h"

#include "hotkey_watcher.h"
#include "key_sender.h"

#include "platform/keyboard_setup.h"

#include <atomic>
#include <memory>

namespace luma::nodes {

namespace {

struct Service {
    std::atomic<int32_t> poll_ms = 16;
    std::atomic<int32_t> gap_ms = 50;
    std::atomic<int32_t> editing = 0;
    std::unique_ptr<HotkeyWatcher> watcher;
    std::unique_ptr<KeySender> sender;
};

// Destroyed at exit, which stops the threads.
Service& service()
{
    static Service instance;
    return instance;
}

} // namespace

HotkeyWatcher* hotkey_watcher()
{
    Service& s = service();
    if (!s.watcher) {
        const auto& keyboard = platform::keyboard_setup().watch;
        if (!keyboard)
            return nullptr;
        s.watcher = std::make_unique<HotkeyWatcher>(keyboard);
        s.watcher->set_interval(s.poll_ms);
    }
    return s.watcher.get();
}

KeySender* key_sender()
{
    Service& s = service();
    if (!s.sender) {
        const auto& keyboard = platform::keyboard_setup().send;
        if (!keyboard)
            return nullptr;
        s.sender = std::make_unique<KeySender>(keyboard);
        s.sender->set_gap(s.gap_ms);
    }
    return s.sender.get();
}

void set_poll_interval(int32_t ms)
{
    service().poll_ms = ms;
    if (service().watcher)
        service().watcher->set_interval(ms);
}

void set_send_gap(int32_t ms)
{
    service().gap_ms = ms;
    if (service().sender)
        service().sender->set_gap(ms);
}

void stop_keyboard_threads()
{
    service().watcher.reset();
    service().sender.reset();
}

void enter_hotkey_edit()
{
    ++service().editing;
}

void leave_hotkey_edit()
{
    --service().editing;
}

int32_t hotkey_edit_count()
{
    return service().editing;
}

} // namespace luma::nodes
