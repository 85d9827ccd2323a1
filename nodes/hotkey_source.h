// HotkeySource: where on-hotkey nodes register their combinations: the hotkey watcher, or
// the desktop's shortcut portal. Main thread; callbacks run where the source says.
#pragma once

#include "key_table.h"

#include <QString>

#include <optional>

namespace luma::nodes {

class HotkeySource {
public:
    using Callback = void (*)(void* node, bool pressed);

    // What the desktop made of a registration.
    struct Binding {
        QString trigger; // as the desktop shows it; empty while not known
        bool refused = false;
    };

    virtual ~HotkeySource() = default;
    // Watches combination for node; returns the registration id. name: what stays the same
    // for the node from run to run (its id), for a desktop that keeps hotkeys by name.
    virtual uint64_t add(Combination combination, const QString& name, void* node, Callback callback) = 0;
    // No callback of the registration runs once this returns.
    virtual void remove(uint64_t id) = 0;
    // Nothing where the combination is taken as it is.
    virtual std::optional<Binding> binding(uint64_t id) const
    {
        (void)id;
        return std::nullopt;
    }
};

} // namespace luma::nodes
