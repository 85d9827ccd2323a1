#include "sdk/node_kind.h"

#include "sdk/names.h"
#include "sdk/plugin.h"

namespace luma::sdk {

namespace {

Node* node_of(void* instance)
{
    return static_cast<Node*>(instance);
}

// The SDK's half of the event convention: the node borrows, this releases.
void deliver_event(void* instance, luma_event* event)
{
    node_of(instance)->on_event(event);
    luma_event_destroy(event);
}

void deliver_returned(void* instance, luma_event* event)
{
    node_of(instance)->on_returned(event);
    luma_event_destroy(event);
}

} // namespace

const char* category_key(Category category)
{
    switch (category) {
    case Category::sources: return "NodeCategory.Sources";
    case Category::actions: return "NodeCategory.Actions";
    case Category::filters: return "NodeCategory.Filters";
    case Category::operators: return "NodeCategory.Operators";
    }
    return "";
}

uint32_t decoration_of(Category category)
{
    switch (category) {
    case Category::sources: return 41;
    case Category::actions: return 35;
    case Category::filters: return 42;
    case Category::operators: return 38;
    }
    return 0;
}

void Node::name(char* buffer)
{
    copy_name(tr(kind_.name_key), buffer);
}

void Node::to_children(luma_event* event) const
{
    luma_event_post(luma_node_child_sink(node_), event);
}

void Node::to_parent(luma_event* event) const
{
    luma_event_post(luma_node_parent_sink(node_), event);
}

void Node::fire(std::initializer_list<std::pair<const char*, QByteArray>> keys) const
{
    fire(QList<std::pair<const char*, QByteArray>>(keys));
}

void Node::fire(const QList<std::pair<const char*, QByteArray>>& keys) const
{
    luma_event* event = luma_event_create();
    for (const auto& [key, value] : keys)
        luma_event_set(event, key, value.constData());
    to_children(event);
    luma_event_destroy(event);
}

void KindRegistrar::add_migration(const char* id,
                                  bool (*map)(void* context, luma_store* store, char* new_id))
{
    const luma_migration_def def{id, nullptr, map};
    luma_register_node_migration(load_, &def);
}

void KindRegistrar::submit(const Kind& kind)
{
    def_.id = kind.id;
    def_.name = tr(kind.name_key);
    def_.category = tr(category_key(kind.category));
    def_.icon = nullptr; // the plugin's icon
    def_.destroy = [](void* instance) { delete node_of(instance); };
    def_.name_of = [](void* instance, char* buffer) { node_of(instance)->name(buffer); };
    def_.decoration = [](void* instance) { return decoration_of(node_of(instance)->kind().category); };
    def_.build_ui = [](void* instance, luma_ui* ui) { node_of(instance)->build(ui); };
    def_.on_event = deliver_event;
    def_.on_returned = deliver_returned;
    def_.load = [](void* instance, luma_store* store) { node_of(instance)->load(store); };
    def_.save = [](void* instance, luma_store* store) { node_of(instance)->save(store); };
    luma_register_node(load_, &def_);
    luma_register_node_name_key(load_, kind.id, kind.name_key);
}

} // namespace luma::sdk
