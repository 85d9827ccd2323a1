// PluginList: the accepted plugin records in order, the executable's own first, then the
// plugins in the order found. Main thread. Owns the records; destroying the list unloads
// them front to back (after the node registry is gone).
#pragma once

#include "plugin.h"

#include <vector>

namespace luma::engine {
class NodeRegistry;
}

namespace luma::pluginhost {

class PluginList {
public:
    PluginList() = default;
    ~PluginList();
    PluginList(const PluginList&) = delete;
    PluginList& operator=(const PluginList&) = delete;

    // Appends plugin unless a listed record has its id; then the new one is destroyed.
    void add(std::unique_ptr<Plugin> plugin);
    // Start-up in three passes over the list: every component's preferences, every load
    // (a failing one is removed and unloaded, its registrations dropped), every postload.
    void initialize_all(engine::NodeRegistry& registry);

    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
};

} // namespace luma::pluginhost
