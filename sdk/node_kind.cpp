/*
 * Turns Node subclasses into the host's node records and routes each host callback back to the
 * node object. KindRegistrar::submit fills the one shared record with the translated name and
 * category, an optional icon read from the icon folder, and callbacks that cast the instance
 * pointer back to Node and call its virtual methods. Constructing a KindRegistrar sets the
 * file-wide translator that both registration and Node::name use, so it must come before any
 * translation here. Event callbacks lend the event to the node and release it afterwards; fire
 * builds an event of its own and releases it after posting.
 */
#include "sdk/node_kind.h"

#include "sdk/names.h"

#include <QFile>

namespace luma::sdk {

namespace {

// The plugin whose texts translate kind names: each library holds one plugin's kinds.
luma_plugin* translator = nullptr;

const char* tr(const char* key)
{
    return luma_plugin_tr(translator, key);
}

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
    case Category::own: break;
    }
    // Category::own has no list key here; submit takes the kind's own category_key instead.
    return "";
}

uint32_t decoration_of(Category category)
{
    switch (category) {
    case Category::sources: return 41;
    case Category::actions: return 35;
    case Category::filters: return 42;
    case Category::operators: return 38;
    case Category::own: break;
    }
    return 0;
}

void Node::name(char* buffer)
{
    copy_name(tr(kind().name_key), buffer);
}

uint32_t Node::decoration() const
{
    // For example, a filters kind gets 42; an own kind gets whatever its Kind record holds.
    return kind().category == Category::own ? kind().decoration : decoration_of(kind().category);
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
    // Releases the reference luma_event_create gave fire; by the event convention, posting takes
    // its own.
    luma_event_destroy(event);
}

KindRegistrar::KindRegistrar(luma_load* load, luma_plugin* plugin, const char* icon_folder)
    : load_(load), icon_folder_(icon_folder)
{
    translator = plugin;
}

void KindRegistrar::add_migration(const char* id,
                                  bool (*map)(void* context, luma_store* store, char* new_id))
{
    // The middle field of the migration record is passed null.
    const luma_migration_def def{id, nullptr, map};
    luma_register_node_migration(load_, &def);
}

void KindRegistrar::submit(const Kind& kind)
{
    def_.id = kind.id;
    def_.name = tr(kind.name_key);
    def_.category = tr(kind.category == Category::own ? kind.category_key
                                                      : category_key(kind.category));
    QByteArray icon_bytes;
    if (icon_folder_ && kind.icon_file) {
        QFile file(QString::fromUtf8(icon_folder_) + QString::fromUtf8(kind.icon_file));
        if (file.open(QIODevice::ReadOnly))
            icon_bytes = file.readAll();
    }
    const luma_icon icon{0, icon_bytes.constData(), icon_bytes.size()};
    // The icon record and its bytes live only until submit returns, so luma_register_node must
    // copy them during the call; an unreadable or empty file leaves def_.icon null.
    def_.icon = icon_bytes.isEmpty() ? nullptr : &icon; // else the plugin's icon
    def_.destroy = [](void* instance) { delete node_of(instance); };
    def_.name_of = [](void* instance, char* buffer) { node_of(instance)->name(buffer); };
    def_.decoration = [](void* instance) { return node_of(instance)->decoration(); };
    def_.build_ui = [](void* instance, luma_ui* ui) { node_of(instance)->build(ui); };
    def_.on_event = deliver_event;
    def_.on_returned = deliver_returned;
    def_.load = [](void* instance, luma_store* store) { node_of(instance)->load(store); };
    def_.save = [](void* instance, luma_store* store) { node_of(instance)->save(store); };
    luma_register_node(load_, &def_);
    luma_register_node_name_key(load_, kind.id, kind.name_key);
}

} // namespace luma::sdk
