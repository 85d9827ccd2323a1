// The shape of node kinds: a C++ class derived from Node per kind, turned into a registration
// record by KindRegistrar::add<T>(). A plugin's kinds and the executable's own built-in ones
// take this one shape over the C interface. Main thread.
//
// Events: the handle a callback receives is released by the SDK right after on_event or
// on_returned returns, so every handle is released exactly once. A node only borrows it: it
// posts it (posting takes its own reference), clones it to keep it, or lets it go.
//
//     struct OnThing : sdk::Node {
//         static constexpr sdk::Kind kind{"io.example.onthing", "OnThingNode.Name",
//                                         sdk::Category::sources};
//         explicit OnThing(luma_node* node) : Node(node, kind) {}
//     };
//     void sdk::register_kinds(KindRegistrar& kinds) { kinds.add<OnThing>(); }
#pragma once

#include "luma.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace luma::sdk {

// The four places a kind can have in the add-node list; each has its decoration flags. own:
// the kind names its place and its decoration itself (the executable's built-in kinds).
enum class Category { sources, actions, filters, operators, own };

// "NodeCategory.Sources" …, a key of the plugin's own texts.
const char* category_key(Category category);
// 41 for sources, 35 for actions, 42 for filters, 38 for operators.
uint32_t decoration_of(Category category);

struct Kind {
    const char* id;       // the plugin id, a point and a short word
    const char* name_key; // translated for the add-node list and the default node name
    Category category;
    // With Category::own: the key of its place in the add-node list and its decoration.
    const char* category_key = nullptr;
    uint32_t decoration = 0;
    // The file of its icon in the registrar's icon folder; null: the plugin's icon.
    const char* icon_file = nullptr;
};

class Node {
public:
    Node(luma_node* node, const Kind& kind) : node_(node), kind_(&kind) {}
    // The registrar sets the kind right after construction.
    explicit Node(luma_node* node) : node_(node) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // buffer: 256 bytes, first byte 0. By default the translated kind name.
    virtual void name(char* buffer);
    virtual void build(luma_ui* ui) { (void)ui; }
    // An event from the parent side; by default it goes on to the next sibling.
    virtual void on_event(luma_event* event) { to_parent(event); }
    // An event back from the children; by default it goes on to the next sibling.
    virtual void on_returned(luma_event* event) { to_parent(event); }
    virtual void load(luma_store* store) { (void)store; }
    virtual void save(luma_store* store) { (void)store; }
    // By default the kind's (or its category's) decoration.
    virtual uint32_t decoration() const;

    const Kind& kind() const { return *kind_; }
    luma_node* handle() const { return node_; }

protected:
    void to_children(luma_event* event) const;
    void to_parent(luma_event* event) const;
    // A source firing: a new event with these keys, in this order, sent into the children.
    void fire(std::initializer_list<std::pair<const char*, QByteArray>> keys) const;
    void fire(const QList<std::pair<const char*, QByteArray>>& keys) const;
    void refresh_name() const { luma_node_invalidate_name(node_); }
    void refresh_page() const { luma_node_invalidate_properties(node_); }
    // What save() writes changed outside the page: the project has unsaved changes.
    void mark_modified() const { luma_node_mark_modified(node_); }

private:
    friend class KindRegistrar;
    luma_node* node_;
    const Kind* kind_ = nullptr;
};

// Registers a plugin's kinds during its load. One record is refilled for every kind; the
// host copies it. plugin: whose texts translate the kinds' names (one plugin per library);
// icon_folder: where the kinds' own icons are (a resource folder ending in '/').
class KindRegistrar {
public:
    KindRegistrar(luma_load* load, luma_plugin* plugin, const char* icon_folder = nullptr);

    template <class T>
    void add()
    {
        def_ = {};
        def_.create = [](luma_node* node) -> void* {
            Node* made = new T(node);
            made->kind_ = &T::kind;
            return made;
        };
        submit(T::kind);
    }

    // Nodes of the retired kind id become nodes of the kind map writes into its buffer.
    void add_migration(const char* id, bool (*map)(void* context, luma_store* store,
                                                   char* new_id));

private:
    void submit(const Kind& kind);

    luma_load* load_;
    const char* icon_folder_;
    luma_node_def def_{};
};

} // namespace luma::sdk
