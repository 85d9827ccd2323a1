// The registration handle (luma_load) a plugin gets for one lplugin_load call. Main thread.
// It collects the plugin's registrations; the registry commits them when the load succeeds
// and they are dropped with the handle otherwise.
#pragma once

#include "node_definition.h"

#include <functional>
#include <vector>

namespace luma::engine {
class NodeRegistry;
}

struct luma_load {
    luma::engine::PluginInfo plugin;
    luma::engine::NodeRegistry* registry = nullptr;
    std::vector<luma::engine::NodeDefinition> pending_nodes;
    std::vector<luma::engine::MigrationDefinition> pending_migrations;
    // The plugin's text of a translation key; null when it has none.
    std::function<const char*(const QByteArray& key)> find_text;
};
