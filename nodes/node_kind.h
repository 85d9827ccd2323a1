// The shape every built-in node kind takes: a C++ class over the plugin interface, turned
// into a registration record by register_kind<T>(). Built-in kinds use nothing but the C
// interface and the host's own plugin handle, exactly as a plugin would. Main thread.
//
// Event callbacks borrow the handle they are given: the adapter releases it after the call,
// so a kind posts it (posting takes its own reference) or clones it to keep it.
#pragma once

#include "luma.h"
#include "pluginhost/c_strings.h"

#include <QByteArrayView>

#include <cstdint>

namespace luma::nodes {

struct KindInfo {
    const char* id;
    const char* name_key;
    const char* category_key;
    const char* icon_file; // under ":/luma/icons/nodes/"
    uint32_t decoration;
};

class Node {
public:
    explicit Node(luma_node* node) : node_(node) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // buffer: 256 bytes, first byte already 0.
    virtual void name(char* buffer) { (void)buffer; }
    virtual void build(luma_ui* ui) { (void)ui; }
    // An event from the parent side; by default it goes on to the next sibling.
    virtual void on_event(luma_event* event) { to_parent(event); }
    // An event back from the children; by default it goes on to the next sibling.
    virtual void on_returned(luma_event* event) { to_parent(event); }
    virtual void load(luma_store* store) { (void)store; }
    virtual void save(luma_store* store) { (void)store; }

protected:
    void to_children(luma_event* event) const;
    void to_parent(luma_event* event) const;
    void refresh_name() const { luma_node_invalidate_name(node_); }
    void refresh_page() const { luma_node_invalidate_properties(node_); }
    luma_node* handle() const { return node_; }

private:
    luma_node* node_;
};

// The host's plugin handle, for translations.
luma_plugin* host();
// The host translation of key; borrowed.
const char* tr(const char* key);
// Copies text into a 256-byte name buffer, cut at 255 bytes.
using pluginhost::copy_to_buffer;

namespace detail {
void register_node(luma_load* load, const KindInfo& kind, luma_node_def def);
}

template <class T>
void register_kind(luma_load* load)
{
    luma_node_def def{};
    def.create = [](luma_node* node) -> void* { return static_cast<Node*>(new T(node)); };
    def.destroy = [](void* instance) { delete static_cast<Node*>(instance); };
    def.name_of = [](void* instance, char* buffer) { static_cast<Node*>(instance)->name(buffer); };
    if constexpr (requires(const T& node) { node.decoration(); })
        def.decoration = [](void* instance) { return static_cast<const T*>(static_cast<Node*>(instance))->decoration(); };
    else
        def.decoration = [](void*) { return T::kind.decoration; };
    def.build_ui = [](void* instance, luma_ui* ui) { static_cast<Node*>(instance)->build(ui); };
    def.on_event = [](void* instance, luma_event* event) {
        static_cast<Node*>(instance)->on_event(event);
        luma_event_destroy(event);
    };
    def.on_returned = [](void* instance, luma_event* event) {
        static_cast<Node*>(instance)->on_returned(event);
        luma_event_destroy(event);
    };
    def.load = [](void* instance, luma_store* store) { static_cast<Node*>(instance)->load(store); };
    def.save = [](void* instance, luma_store* store) { static_cast<Node*>(instance)->save(store); };
    detail::register_node(load, T::kind, def);
}

} // namespace luma::nodes
