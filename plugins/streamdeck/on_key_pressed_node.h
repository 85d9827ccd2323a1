// The key-press source ("io.ostrand.streamdeck.onkeypressed"): fires when the Stream Deck key
// it is linked to is pressed. Main thread. Holds a share of the plugin's ControlServer.
//
// A node is linked by pressing "Link" on its page and then a key; every node linking at that
// moment takes the key. It stores the key's id and title ("key id", "key title").
#pragma once

#include "control_server_factory.h"

#include "sdk/node_kind.h"

namespace streamdeck {

class OnKeyPressedNode : public luma::sdk::Node {
public:
    static constexpr luma::sdk::Kind kind{"io.ostrand.streamdeck.onkeypressed",
                                          "OnKeyPressedNode.Name",
                                          luma::sdk::Category::sources};

    explicit OnKeyPressedNode(luma_node* node);
    // A node deleted while linking stops its share of the keys' highlight.
    ~OnKeyPressedNode() override;

    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void load(luma_store* store) override;
    void save(luma_store* store) override;

private:
    void title_changed(const QByteArray& key, const QByteArray& title);
    void activated(const QByteArray& key, const QByteArray& title);
    // Stores a different title and refreshes name and page; the same one changes nothing.
    // Returns whether it changed.
    bool set_title(const QByteArray& title);
    void set_linking(bool linking);
    void unlink();

    QByteArray key_;   // null: not linked
    QByteArray title_; // null: unknown
    bool linking_ = false;
    luma::sdk::ClientHandle<ControlServerFactory> server_;
    QObject receiver_; // ends the server's connections to this node with it
};

} // namespace streamdeck
