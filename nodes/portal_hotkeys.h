// PortalHotkeys: on-hotkey registrations served by the desktop's shortcut portal. Each
// registration is one shortcut whose id is the registration's stable name (its node's id),
// so the desktop keeps what the user assigned to it from run to run. The whole set is bound
// again only when it changed, once per burst of changes. Callbacks run on the main thread: pressed when the desktop reports the shortcut
// activated, released when deactivated. Main thread.
#pragma once

#include "hotkey_source.h"

#include "platform/keyboard_portal.h"

#include <QObject>

#include <memory>
#include <vector>

namespace luma::nodes {

class PortalHotkeys : public HotkeySource {
public:
    explicit PortalHotkeys(std::shared_ptr<platform::ShortcutPortal> portal);
    ~PortalHotkeys() override;

    uint64_t add(Combination combination, const QString& name, void* node, Callback callback) override;
    void remove(uint64_t id) override;
    std::optional<Binding> binding(uint64_t id) const override;

private:
    struct Registration {
        uint64_t id;
        QString name;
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
    // The set last handed to the portal.
    QList<platform::ShortcutPortal::Shortcut> bound_;
    // Receiver of the portal's signals and the deferred rebinding.
    QObject context_;
};

} // namespace luma::nodes
