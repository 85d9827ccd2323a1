/*
 * Serves hotkey registrations through the desktop's shortcut portal. add and remove change a list
 * and schedule one rebind, which turns the whole list into portal shortcuts and binds them only if
 * they differ from the last set bound. The portal's activated and deactivated signals are matched
 * back to registrations by shortcut name.
 */
#include "portal_hotkeys.h"

#include <QTimer>

#include <algorithm>

namespace luma::nodes {

namespace {

// Changes this close together are one burst (a project opened, a rack pasted): bound once.
constexpr int burst_ms = 100;

} // namespace

PortalHotkeys::PortalHotkeys(std::shared_ptr<platform::ShortcutPortal> portal)
    : portal_(std::move(portal))
{
    // The connections go through context_, so they end when this object is destroyed.
    QObject::connect(portal_.get(), &platform::ShortcutPortal::activated, &context_,
                     [this](const QString& id) { report(id, true); });
    QObject::connect(portal_.get(), &platform::ShortcutPortal::deactivated, &context_,
                     [this](const QString& id) { report(id, false); });
}

// The portal keeps its session, and the desktop the set, until the portal itself goes.
PortalHotkeys::~PortalHotkeys() = default;

uint64_t PortalHotkeys::add(Combination combination, const QString& name, void* node, Callback callback)
{
    // Ids start at 0 and only grow, so a removed id is not handed out again.
    const uint64_t id = next_id_++;
    // Two nodes never share a shortcut (a node without an id in a project has a null one).
    const bool taken = std::any_of(registrations_.begin(), registrations_.end(),
                                   [&](const Registration& r) { return r.name == name && r.node != node; });
    // A name already held by another node gets the id appended, e.g. a second node named "a" added
    // as id 5 becomes "a-5".
    registrations_.push_back({id, taken ? name + '-' + QString::number(id) : name, combination, node, callback});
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
    const auto found = std::find_if(registrations_.begin(), registrations_.end(),
                                    [id](const Registration& r) { return r.id == id; });
    if (found == registrations_.end())
        return std::nullopt;
    const platform::ShortcutPortal::Binding answer = portal_->binding(found->name);
    // Refused means the portal answered without binding the shortcut; before any answer it is not
    // refused.
    return Binding{answer.trigger, answer.answered && !answer.bound};
}

void PortalHotkeys::rebind_later()
{
    // Only one timer is pending at a time, so all changes within burst_ms of the first share one
    // rebind.
    if (rebind_pending_)
        return;
    rebind_pending_ = true;
    QTimer::singleShot(burst_ms, &context_, [this] { rebind(); });
}

void PortalHotkeys::rebind()
{
    rebind_pending_ = false;
    QList<platform::ShortcutPortal::Shortcut> shortcuts;
    for (const Registration& registration : registrations_) {
        const Combination& c = registration.combination;
        const QString trigger = platform::portal_trigger(c.key, c.modifiers & modifier::ctrl, c.modifiers & modifier::alt,
                                                         c.modifiers & modifier::shift, c.modifiers & modifier::meta);
        shortcuts.append({registration.name, QStringLiteral("Lumawell hotkey ") + trigger, trigger});
    }
    // An unchanged set is not sent again, e.g. when a hotkey is removed and added back within one
    // burst.
    if (shortcuts == bound_)
        return;
    bound_ = shortcuts;
    portal_->bind(shortcuts);
}

void PortalHotkeys::report(const QString& shortcut, bool pressed)
{
    for (const Registration& registration : registrations_) {
        // Only the first registration with this name is called.
        if (registration.name == shortcut) {
            registration.callback(registration.node, pressed);
            return;
        }
    }
}

} // namespace luma::nodes
