/*
 * Gathers the node kinds and migrations that a plugin registers during one load, then commits or
 * drops them as a batch. Each registration reserves its id at once. A duplicate is therefore
 * refused whether it clashes with a committed entry or with one still pending in any load. commit
 * moves pending kinds into the ordered list and its position index and lifts their reservations;
 * discard only lifts them. Kinds are looked up by id through the position index, and migrations
 * straight from their table.
 */
#include "node_registry.h"

#include "icon.h"

#include <QtGlobal>

namespace luma::engine {

// For example, "Foo.Compare.Name" gives "Foo.Compare.Description", and "Foo.Title" gives an empty
// key.
QByteArray description_key(const QByteArray& name_key)
{
    static constexpr QByteArrayView name_suffix(".Name");
    if (!name_key.endsWith(name_suffix))
        return {};
    return name_key.chopped(name_suffix.size()) + ".Description";
}

void NodeRegistry::describe_node(luma_load& load, const QString& id, const QByteArray& name_key)
{
    const QByteArray key = description_key(name_key);
    // A name key without ".Name", a load without a text lookup, or a key with no text leaves the
    // description as it was.
    const char* text = key.isEmpty() || !load.find_text ? nullptr : load.find_text(key);
    if (!text)
        return;
    // Searches only this load's pending kinds, so a committed kind or another plugin's kind cannot
    // be described here.
    for (NodeDefinition& definition : load.pending_nodes) {
        if (definition.id == id)
            definition.description = QString::fromUtf8(text);
    }
}

luma_load NodeRegistry::start_load(PluginInfo plugin)
{
    luma_load load;
    load.plugin = std::move(plugin);
    load.registry = this;
    return load;
}

void NodeRegistry::register_node(luma_load& load, const luma_node_def& def)
{
    const QString id = QString::fromUtf8(def.id);
    const QByteArray plugin = load.plugin.id.toUtf8();
    // An empty id is refused as well, and so is one reserved by another load that has not
    // finished.
    if (id.isEmpty() || positions_.contains(id) || reserved_nodes_.contains(id)) {
        qWarning("%s can't register node %s: already exists", plugin.constData(),
                 qUtf8Printable(id));
        return;
    }
    reserved_nodes_.insert(id);
    NodeDefinition definition;
    definition.id = id;
    definition.name = QString::fromUtf8(def.name);
    // Without its own category, a kind is listed under its plugin's name.
    definition.category = def.category ? QString::fromUtf8(def.category) : load.plugin.name;
    definition.icon = decode_icon(def.icon, load.plugin.icon);
    definition.create = def.create;
    definition.destroy = def.destroy;
    definition.name_of = def.name_of;
    definition.decoration = def.decoration;
    definition.build_ui = def.build_ui;
    definition.on_event = def.on_event;
    definition.on_returned = def.on_returned;
    definition.load = def.load;
    definition.save = def.save;
    definition.plugin = load.plugin;
    load.pending_nodes.push_back(std::move(definition));
    qInfo("%s registered node %s", plugin.constData(), qUtf8Printable(id));
}

void NodeRegistry::register_migration(luma_load& load, const luma_migration_def& def)
{
    const QString id = QString::fromUtf8(def.id);
    const QByteArray plugin = load.plugin.id.toUtf8();
    if (id.isEmpty() || migrations_.contains(id) || reserved_migrations_.contains(id)) {
        qWarning("%s can't register migration %s: already exists", plugin.constData(),
                 qUtf8Printable(id));
        return;
    }
    reserved_migrations_.insert(id);
    // Kept as given; a null map is checked where the migration is used.
    load.pending_migrations.push_back({id, def.context, def.map});
    qInfo("%s registered migration %s", plugin.constData(), qUtf8Printable(id));
}

void NodeRegistry::commit(luma_load& load)
{
    for (NodeDefinition& definition : load.pending_nodes) {
        reserved_nodes_.remove(definition.id);
        // The position is the index the next push gives, so this insert must stay before the
        // push_back: with three definitions committed, the new one gets 3.
        positions_.insert(definition.id, definitions_.size());
        definitions_.push_back(std::make_shared<const NodeDefinition>(std::move(definition)));
    }
    for (MigrationDefinition& migration : load.pending_migrations) {
        reserved_migrations_.remove(migration.id);
        migrations_.insert(migration.id, migration);
    }
    // Emptied so a later discard of the same load frees no committed id.
    load.pending_nodes.clear();
    load.pending_migrations.clear();
}

void NodeRegistry::discard(luma_load& load)
{
    for (const NodeDefinition& definition : load.pending_nodes)
        reserved_nodes_.remove(definition.id);
    for (const MigrationDefinition& migration : load.pending_migrations)
        reserved_migrations_.remove(migration.id);
    load.pending_nodes.clear();
    load.pending_migrations.clear();
}

std::shared_ptr<const NodeDefinition> NodeRegistry::find(const QString& id) const
{
    const auto it = positions_.constFind(id);
    // Returns a shared copy, which keeps the definition alive for its holder.
    return it == positions_.constEnd() ? nullptr : definitions_[*it];
}

const MigrationDefinition* NodeRegistry::find_migration(const QString& id) const
{
    const auto it = migrations_.constFind(id);
    // The pointer points into the hash, so it is only valid until the next commit inserts into it.
    return it == migrations_.constEnd() ? nullptr : &*it;
}

} // namespace luma::engine
