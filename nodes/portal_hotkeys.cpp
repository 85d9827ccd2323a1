#include "portal_hotkeys.h"

#include "platform/keyboard_portal.h"

#include <QTimer>

#include <algorithm>

namespace luma::nodes {

namespace {

QString shortcut_id(uint64_t id)
{
    return QStringLiteral("hotkey%1").arg(id);
}

} // namespace

PortalHotkeys::PortalHotkeys(std::shared_ptr<platform::ShortcutPortal> portal)
    : portal_(std::move(portal))
{
    QObject::connect(portal_.get(), &platform::ShortcutPortal::activated, &context_,
                     [this](const QString& id) { report(id, true); });
    QObject::connect(portal_.get(), &platform::ShortcutPortal::deactivated, &context_,
                     [this](const QString& id) { report(id, false); });
}

PortalHotkeys::~PortalHotkeys()
{
    if (!registrations_.empty())
        portal_->bind({});
}

uint64_t PortalHotkeys::add(Combination combination, void* node, Callback callback)
{
    const uint64_t id = next_id_++;
    registrations_.push_back({id, combination, node, callback});
    rebind_later();
    return id;
}

void PortalHotkeys::remove(uint64_t id)
{
    std::erase_if(registrations_, [id](const Registration& r) { return r.id == id; });
    rebind_later();
}

std::optional<HotkeySource::Binding> PortalHotkeys::binding(uint64_t id) const
{
    return Binding{portal_->trigger(shortcut_id(id)), portal_->is_refused()};
}

void PortalHotkeys::rebind_later()
{
    if (rebind_pending_)
        return;
    rebind_pending_ = true;
    QTimer::singleShot(0, &context_, [this] { rebind(); });
}

void PortalHotkeys::rebind()
{
    rebind_pending_ = false;
    QList<platform::ShortcutPortal::Shortcut> shortcuts;
    for (const Registration& registration : registrations_) {
        const Combination& c = registration.combination;
        const QString trigger = platform::portal_trigger(c.key, c.modifiers & modifier::ctrl, c.modifiers & modifier::alt,
                                                         c.modifiers & modifier::shift, c.modifiers & modifier::meta);
        shortcuts.append({shortcut_id(registration.id), QStringLiteral("Lumawell hotkey ") + trigger, trigger});
    }
    portal_->bind(shortcuts);
}

void PortalHotkeys::report(const QString& shortcut, bool pressed)
{
    for (const Registration& registration : registrations_) {
        if (shortcut_id(registration.id) == shortcut) {
            registration.callback(registration.node, pressed);
            return;
        }
    }
}

} // namespace luma::nodes
