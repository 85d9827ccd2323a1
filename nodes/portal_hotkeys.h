// PortalHotkeys: on-hotkey registrations served by the desktop's shortcut portal. Every
// change of the set binds the whole set anew, once per pass of the event loop. Callbacks run
// on the main thread: pressed when the desktop reports the shortcut activated, released when
// deactivated. Main thread.
#pragma once

#include "hotkey_source.h"

#include <QObject>

#include <memory>
#include <vector>

namespace luma::platform {
class ShortcutPortal;
}

namespace luma::nodes {

class PortalHotkeys : public HotkeySource {
public:
    explicit PortalHotkeys(std::shared_ptr<platform::ShortcutPortal> portal);
    ~PortalHotkeys() override;

    uint64_t add(Combination combination, void* node, Callback callback) override;
    void remove(uint64_t id) override;
    std::optional<Binding> binding(uint64_t id) const override;

private:
    struct Registration {
        uint64_t id;
        Combination combination;
        void* node;
        Callback callback;
    };

    void rebind_later();
    void rebind();
    void report(const QString& shortcut, bool pressed);

    std::shared_ptr<platform::ShortcutPortal> portal_;
    std::vector<Registration> registrations_;
    uint64_t next_id_ = 0;
    bool rebind_pending_ = false;
    // Receiver of the portal's signals and the deferred rebinding.
    QObject context_;
};

} // namespace luma::nodes
