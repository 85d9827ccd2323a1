// The shape of a plugin's node kinds: a C++ class derived from Node per kind, turned into a
// registration record by KindRegistrar::add<T>(). Main thread.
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

// The four places a kind can have in the add-node list; each has its decoration flags.
enum class Category { sources, actions, filters, operators };

// "NodeCategory.Sources" …, a key of the plugin's own texts.
const char* category_key(Category category);
// 41 for sources, 35 for actions, 42 for filters, 38 for operators.
uint32_t decoration_of(Category category);

struct Kind {
    const char* id;       // the plugin id, a point and a short word
    const char* name_key; // translated for the add-node list and the default node name
    Category category;
};

class Node {
public:
    Node(luma_node* node, const Kind& kind) : node_(node), kind_(kind) {}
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

    const Kind& kind() const { return kind_; }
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
    luma_node* node_;
    const Kind& kind_;
};

// Registers a plugin's kinds during lplugin_load. One record is refilled for every kind;
// the host copies it.
class KindRegistrar {
public:
    explicit KindRegistrar(luma_load* load) : load_(load) {}

    template <class T>
    void add()
    {
        def_ = {};
        def_.create = [](luma_node* node) -> void* { return static_cast<Node*>(new T(node)); };
        submit(T::kind);
    }

    // Nodes of the retired kind id become nodes of the kind map writes into its buffer.
    void add_migration(const char* id, bool (*map)(void* context, luma_store* store,
                                                   char* new_id));

private:
    void submit(const Kind& kind);

    luma_load* load_;
    luma_node_def def_{};
};

} // namespace luma::sdk
