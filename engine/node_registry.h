// NodeRegistry: every registered node kind in registration order and every migration by
// retired kind id. Main thread. Owns the definitions; they stay valid (shared) as long as
// any NodeInstance holds one.
//
// Registrations arrive through a plugin's load handle and are reserved at once, so a second
// registration of the same id is refused even before the first is committed.
#pragma once

#include "node_definition.h"
#include "plugin_load.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <vector>

namespace luma::engine {

// The key of a kind's description: its name key with the trailing ".Name" replaced by
// ".Description"; empty for a name key without that ending.
QByteArray description_key(const QByteArray& name_key);

class NodeRegistry {
public:
    // A handle for one plugin's lplugin_load.
    luma_load start_load(PluginInfo plugin);
    // Moves the load's pending registrations into the registry (the plugin loaded).
    void commit(luma_load& load);
    // Drops them and frees their ids (the plugin failed to load).
    void discard(luma_load& load);

    void register_node(luma_load& load, const luma_node_def& def);
    // The description of a kind registered in this load, by the ".Description" convention
    // on its name key (see luma_register_node_name_key).
    void describe_node(luma_load& load, const QString& id, const QByteArray& name_key);
    void register_migration(luma_load& load, const luma_migration_def& def);

    std::shared_ptr<const NodeDefinition> find(const QString& id) const;
    const MigrationDefinition* find_migration(const QString& id) const;
    const std::vector<std::shared_ptr<const NodeDefinition>>& definitions() const
    {
        return definitions_;
    }

private:
    std::vector<std::shared_ptr<const NodeDefinition>> definitions_;
    QHash<QString, size_t> positions_;
    QSet<QString> reserved_nodes_;
    QHash<QString, MigrationDefinition> migrations_;
    QSet<QString> reserved_migrations_;
};

} // namespace luma::engine
