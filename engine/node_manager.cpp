/*
 * Keeps one model node's instance in step with the node. reload drops the old instance, saving its
 * state into the node's properties when it had been loaded, then resolves the node's kind through
 * the registry, rewriting the kind id when only a migration knows it. It then makes the new
 * instance and points the property page's builder at it. The loaded flag decides whether a new
 * instance loads state: setup sets it before the first reload, and a reload that saves clears it,
 * so the next instance loads what was just saved. The instance's reports arrive through Impl's
 * overrides and leave as the manager's signals.
 */
#include "node_manager_p.h"

#include "handles.h"
#include "node_registry.h"

#include "model/node.h"

namespace luma::engine {

NodeManager::Impl::Impl(NodeManager& manager, model::Node& node, const NodeRegistry& registry, const QUuid& id)
    : manager(manager), node(node), id(id), registry(registry), surface(node.properties(), {})
{
    // Every event the parent sink receives is reported as emitted; capturing the manager by
    // reference holds because the manager owns this Impl and so the sink.
    parent_sink.set_observer([&manager] { emit manager.emitted(); });
}

void NodeManager::Impl::kind_changed()
{
    // A migration changes the kind while it makes the instance itself.
    if (!migrating)
        reload();
}

void NodeManager::Impl::instance_name_changed()
{
    // Tells reload that this reload's name change was already signalled, so it does not emit a
    // second one at its end.
    name_reported = true;
    emit manager.instance_name_changed();
}

void NodeManager::Impl::decoration_changed()
{
    emit manager.decoration_changed();
}

void NodeManager::Impl::properties_need_update()
{
    // Only schedules a rebuild of the page; further calls before it runs add nothing.
    surface.invalidate();
}

void NodeManager::Impl::saved_state_changed()
{
    emit manager.saved_state_changed();
    // The hook is optional; the project manager sets one per node to pass the change on with the
    // node's id.
    if (saved_state_hook)
        saved_state_hook();
}

// Callers must make sure an instance exists; the callback gets the instance's own pointer, not the
// manager.
void NodeManager::Impl::call_with_store(void (*callback)(void*, luma_store*),
                                        const QString& kind_id,
                                        model::PropertyCollection& collection) const
{
    // Short keys get the kind id and a dot in front, so kind "a.b" writing "x" stores "a.b.x".
    PropertyStore store(kind_id + u'.', collection);
    callback(instance->instance(), to_handle(&store));
}

std::shared_ptr<const NodeDefinition> NodeManager::Impl::resolve()
{
    const QString kind_id = node.impl_id();
    if (auto definition = registry.find(kind_id))
        return definition;
    const MigrationDefinition* migration = registry.find_migration(kind_id);
    if (!migration) {
        qWarning("Unknown node %s", qUtf8Printable(kind_id));
        return nullptr;
    }
    qInfo("Node %s requires migration", qUtf8Printable(kind_id));
    // The mapper sees the whole collection without a prefix, so it can read the retired kind's
    // keys.
    PropertyStore store({}, node.properties());
    // Zero-filled before the mapper writes the new kind id into it.
    char new_id[256] = {};
    if (!migration->map || !migration->map(migration->context, to_handle(&store), new_id)) {
        qWarning("  Migration failed: mapper did not succeed");
        return nullptr;
    }
    const QString mapped = read_text_buffer(new_id);
    auto definition = registry.find(mapped);
    if (!definition) {
        qWarning("  Migration failed: mapped node %s is unknown", qUtf8Printable(mapped));
        return nullptr;
    }
    qInfo("  Migration to %s succeeded", qUtf8Printable(mapped));
    // Guards set_impl_id so a kind_changed heard during it does not start another reload.
    migrating = true;
    node.set_impl_id(mapped);
    migrating = false;
    return definition;
}

void NodeManager::Impl::reload()
{
    if (loaded && instance) {
        loaded = false;
        const NodeDefinition& old = instance->definition();
        if (instance->alive() && old.save)
            call_with_store(old.save, old.id, node.properties());
    }
    // The builder holds the old instance's raw pointer, so it is cleared before that instance is
    // destroyed.
    surface.set_builder(nullptr);
    instance.reset();

    if (auto definition = resolve()) {
        // Reset before the instance exists, so a name report made while it is created counts.
        name_reported = false;
        instance = std::make_unique<NodeInstance>(definition, parent_sink, child_sink, this);
        surface.set_prefix(definition->id + u'.');
        NodeInstance* made = instance.get();
        surface.set_builder([made](lui::GenerateContext& context) {
            const NodeDefinition& kind = made->definition();
            if (made->alive() && kind.build_ui)
                kind.build_ui(made->instance(), reinterpret_cast<luma_ui*>(&context));
        });
        // Created only after the builder and prefix are set, so a page rebuild requested during
        // creation already sees the new kind.
        made->create();
        // If setup(false) is followed by a reload that resolves nothing, loaded stays true, and
        // the next instance made starts without loading.
        if (!loaded) {
            loaded = true;
            if (made->alive() && definition->load)
                call_with_store(definition->load, definition->id, node.properties());
        }
    }

    // Also runs when nothing resolved, so the page drops the old kind's controls.
    surface.invalidate();
    if (instance) {
        instance->refresh_name();
        instance->refresh_decoration();
    }
    // Covers a kind that never reports its name, and the case where no instance was made.
    if (!name_reported)
        emit manager.instance_name_changed();
}

NodeManager::NodeManager(model::Node& node, const NodeRegistry& registry, QObject* parent, const QUuid& id)
    : QObject(parent), impl_(std::make_unique<Impl>(*this, node, registry, id))
{
}

NodeManager::~NodeManager() = default;

void NodeManager::setup(bool load_state)
{
    // setup(false) marks the state as already loaded, so the first reload skips load; setup(true)
    // leaves the flag clear, so the instance loads from the properties.
    impl_->loaded = !load_state;
    impl_->reload();
}

model::Node& NodeManager::node() const { return impl_->node; }
NodeInstance* NodeManager::instance() const { return impl_->instance.get(); }
EventSink& NodeManager::parent_sink() const { return impl_->parent_sink; }
EventSink& NodeManager::child_sink() const { return impl_->child_sink; }
PropertySurface& NodeManager::surface() const { return impl_->surface; }

std::unique_ptr<model::PropertyCollection> NodeManager::snapshot() const
{
    const NodeInstance* instance = impl_->instance.get();
    if (!instance || !instance->alive() || !instance->definition().save)
        return nullptr;
    auto collection = std::make_unique<model::PropertyCollection>();
    // Saves into an empty collection, so the node's own properties stay untouched; the keys carry
    // the kind's prefix.
    impl_->call_with_store(instance->definition().save, instance->definition().id, *collection);
    return collection;
}

void NodeManager::set_saved_state_hook(std::function<void()> hook)
{
    impl_->saved_state_hook = std::move(hook);
}

void NodeManager::kind_changed()
{
    impl_->kind_changed();
}

void NodeManager::report_triggered()
{
    emit triggered();
}

} // namespace luma::engine
