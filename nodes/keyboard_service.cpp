/*
 * Holds the process-wide keyboard service: the hotkey source, the key sender and the poll, gap and
 * edit-count settings. The getters build their object on first use from the platform keyboard
 * setup and register a Qt post routine so that stop_keyboard_threads() destroys both. The setters
 * store a value and also pass it to an object that already exists.
 */
#include "keyboard_service.h"

#include "hotkey_watcher.h"
#include "key_sender.h"
#include "node_kind.h"
#include "portal_hotkeys.h"

#include "platform/keyboard_setup.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>

namespace luma::nodes {

namespace {

struct Service {
    std::atomic<int32_t> poll_ms = 16;
    std::atomic<int32_t> gap_ms = 50;
    std::atomic<int32_t> editing = 0;
    std::unique_ptr<HotkeySource> hotkeys;
    HotkeyWatcher* watcher = nullptr; // when hotkeys is the watcher
    std::unique_ptr<KeySender> sender;
};

Service& service()
{
    // A function-local static, built on the first call.
    static Service instance;
    return instance;
}

// The threads and the portal go with the application object, while the displays and buses
// they use are still there.
void stop_with_the_application()
{
    // The static initializer runs once, so the post routine is added only once however many
    // getters call this.
    static const bool registered = (qAddPostRoutine(stop_keyboard_threads), true);
    (void)registered;
}

} // namespace

HotkeySource* hotkey_source()
{
    Service& s = service();
    if (s.hotkeys)
        return s.hotkeys.get();
    stop_with_the_application();
    const platform::KeyboardSetup& keyboard = platform::keyboard_setup();
    // The watcher is chosen over the portal. With neither, the result is null and the next call
    // tries again.
    if (keyboard.watch) {
        auto watcher = std::make_unique<HotkeyWatcher>(keyboard.watch);
        // A watcher made later starts from the interval set before it existed.
        watcher->set_interval(s.poll_ms);
        s.watcher = watcher.get();
        s.hotkeys = std::move(watcher);
    } else if (keyboard.portal) {
        s.hotkeys = std::make_unique<PortalHotkeys>(keyboard.portal);
    }
    return s.hotkeys.get();
}

KeySender* key_sender()
{
    Service& s = service();
    if (!s.sender) {
        stop_with_the_application();
        const auto& keyboard = platform::keyboard_setup().send;
        // Null when the setup has no send backend; hotkey_source() and later calls to key_sender()
        // try again.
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

int32_t poll_interval()
{
    return service().poll_ms;
}

int32_t send_gap()
{
    return service().gap_ms;
}

void stop_keyboard_threads()
{
    // Cleared first so that set_poll_interval() stops reaching the watcher that reset() destroys.
    service().watcher = nullptr;
    service().hotkeys.reset();
    service().sender.reset();
}

QByteArray assumed_layout_line(const platform::KeyboardBackend* keyboard)
{
    const QString layout = keyboard ? keyboard->assumed_layout() : QString();
    if (layout.isEmpty())
        return {};
    luma_tr* text = luma_plugin_tr_arg(host(), "Keyboard.AssumedLayout.%1");
    luma_tr_str(text, layout.toUtf8().constData());
    char buffer[256];
    luma_tr_end_str(text, buffer);
    return buffer;
}

void enter_hotkey_edit()
{
    // A counter, not a flag: each enter must be matched by a leave, and nested edits count up.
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
