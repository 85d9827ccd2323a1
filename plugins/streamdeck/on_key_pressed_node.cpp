/*
 * Key-press source node that listens to the shared control server for title changes and key
 * activations. While linking, the node binds to whichever key is activated next. It keeps that
 * key's title for its name and page, and fires an event with the key id and title each time that
 * key is pressed. The linking flag is passed on to the server through set_linking, so it has to be
 * turned off again when the node goes away.
 */
#include "on_key_pressed_node.h"

#include "plugin_state.h"

#include "sdk/names.h"
#include "sdk/plugin.h"

namespace streamdeck {

using luma::sdk::tr;

namespace {

const char* const key_id_key = "key id";
const char* const key_title_key = "key title";

} // namespace

// Both connections use receiver_ as their context object, so Qt drops them when the node is
// destroyed and the lambdas never run on a dead node.
OnKeyPressedNode::OnKeyPressedNode(luma_node* node)
    : Node(node, kind), server_(luma::sdk::state<PluginState>().servers)
{
    QObject::connect(server_.client(), &ControlServer::received_title_changed, &receiver_,
                     [this](const QByteArray& key, const QByteArray& title) {
                         title_changed(key, title);
                     });
    QObject::connect(server_.client(), &ControlServer::received_activate, &receiver_,
                     [this](const QByteArray& key, const QByteArray& title) {
                         activated(key, title);
                     });
}

OnKeyPressedNode::~OnKeyPressedNode()
{
    if (linking_)
        server_->set_linking(false);
}

// There are three cases: a null title gives the kind's default name; a blank title such as "  "
// gives the NoTitle text; any other title is inserted as %1.
void OnKeyPressedNode::name(char* buffer)
{
    if (title_.isNull()) {
        Node::name(buffer);
        return;
    }
    if (title_.trimmed().isEmpty()) {
        luma::sdk::copy_name(tr("OnKeyPressedNode.Name.NoTitle"), buffer);
        return;
    }
    luma_tr* text = luma::sdk::tr_arg("OnKeyPressedNode.Name.%1");
    luma_tr_str(text, title_.constData());
    luma_tr_end_str(text, buffer);
}

void OnKeyPressedNode::build(luma_ui* ui)
{
    // Only one status line is shown: the title if it is not blank, else "linked to key" when a key
    // is known, else "not linked" unless a link is in progress.
    if (!title_.trimmed().isEmpty())
        lui_label(ui, tr("OnKeyPressedNode.LinkedToField"), title_.constData());
    else if (!key_.isNull())
        lui_label(ui, nullptr, tr("OnKeyPressedNode.LinkedToKey"));
    else if (!linking_)
        lui_label(ui, nullptr, tr("OnKeyPressedNode.NotLinked"));

    if (linking_) {
        lui_label(ui, nullptr, tr("OnKeyPressedNode.PressToLink"));
        if (lui_button(ui, nullptr, tr("OnKeyPressedNode.CancelLink")))
            set_linking(false);
        return;
    }
    const bool link = lui_button(ui, nullptr, tr("OnKeyPressedNode.Link"));
    // The short-circuit means the Unlink button is drawn only for a linked node.
    const bool unlink_now = !key_.isNull() && lui_button(ui, nullptr, tr("OnKeyPressedNode.Unlink"));
    if (link)
        set_linking(true);
    else if (unlink_now)
        unlink();
}

void OnKeyPressedNode::load(luma_store* store)
{
    // A missing entry leaves the field null, which means not linked or title unknown. set_title is
    // used so the name and page follow the loaded title.
    if (luma_store_has_string(store, key_id_key))
        key_ = luma_store_get_string(store, key_id_key);
    if (luma_store_has_string(store, key_title_key))
        set_title(luma_store_get_string(store, key_title_key));
}

void OnKeyPressedNode::save(luma_store* store)
{
    if (!key_.isNull())
        luma_store_set_string(store, key_id_key, key_.constData());
    if (!title_.isNull())
        luma_store_set_string(store, key_title_key, title_.constData());
}

// Only a linked node whose key matches takes the new title, and the graph is marked modified only
// when the title actually changed.
void OnKeyPressedNode::title_changed(const QByteArray& key, const QByteArray& title)
{
    if (!key_.isNull() && key == key_ && set_title(title))
        mark_modified();
}

void OnKeyPressedNode::activated(const QByteArray& key, const QByteArray& title)
{
    // While linking, any activated key links this node, and that press does not fire.
    if (linking_) {
        key_ = key;
        set_title(title);
        set_linking(false);
        mark_modified();
        return;
    }
    if (key_.isNull() || key != key_)
        return;
    if (set_title(title))
        mark_modified();
    // title_ here is the title after the update above, so the event carries the latest one.
    fire({{"streamdeck key id", key_}, {"streamdeck key title", title_}});
}

bool OnKeyPressedNode::set_title(const QByteArray& title)
{
    // A null title is unknown; one that came from the wire is known, even when empty.
    const QByteArray known = title.isNull() ? QByteArray("") : title;
    // For example, a stored "" with an incoming null gives known "", which is equal, so false is
    // returned. A stored null with an incoming "" changes the title, because null means unknown.
    if (!title_.isNull() && title_ == known)
        return false;
    title_ = known;
    refresh_name();
    refresh_page();
    return true;
}

void OnKeyPressedNode::set_linking(bool linking)
{
    // The server hears only real transitions, so repeated calls with the same value reach it once.
    if (linking == linking_)
        return;
    linking_ = linking;
    refresh_page();
    server_->set_linking(linking);
}

void OnKeyPressedNode::unlink()
{
    // Both fields go back to null, so name() falls back to the kind's default name.
    key_ = QByteArray();
    title_ = QByteArray();
    refresh_name();
    refresh_page();
    mark_modified();
}

} // namespace streamdeck
