/*
 * Fires its children when its hotkey is pressed. The page's hotkey field gives a combination,
 * which is registered with the process's hotkey source under the node's id, and the source calls
 * back on press and release. Presses are dropped while any hotkey field is being edited, and this
 * node's own field counts toward that while it has focus. The page shows why hotkeys cannot work,
 * a refused binding, or the trigger the desktop assigned.
 */
#include "keyboard_nodes.h"

#include "hotkey_source.h"
#include "key_table.h"
#include "keyboard_service.h"

#include "engine/handles.h"
#include "engine/node_instance.h"
#include "platform/keyboard_portal.h"
#include "platform/keyboard_setup.h"
#include "lui/hotkey_text.h"

namespace luma::nodes {

OnHotkeyNode::OnHotkeyNode(luma_node* node) : Node(node)
{
    // With the portal, each answer can change the binding this node shows, so it invalidates the
    // node's properties.
    if (const auto& portal = platform::keyboard_setup().portal)
        portal_answers_ = QObject::connect(portal.get(), &platform::ShortcutPortal::bound,
                                           [node] { luma_node_invalidate_properties(node); });
}

OnHotkeyNode::~OnHotkeyNode()
{
    QObject::disconnect(portal_answers_);
    // The edit count must be left before the node goes, or every hotkey would stay blocked.
    set_editing(false);
    unwatch();
}

void OnHotkeyNode::name(char* buffer)
{
    // With no hotkey nothing is written into the buffer.
    if (hotkey_.isEmpty())
        return;
    luma_tr* text = luma_plugin_tr_arg(host(), "OnHotkeyNode.Name.%1");
    luma_tr_str(text, lui::shown_hotkey(QString::fromUtf8(hotkey_)).toUtf8().constData());
    luma_tr_end_str(text, buffer);
}

QByteArray OnHotkeyNode::status() const
{
    const platform::KeyboardSetup& keyboard = platform::keyboard_setup();
    if (!keyboard.watch && !keyboard.portal)
        return tr(keyboard.wayland ? "OnHotkeyNode.UnavailableWayland" : "OnHotkeyNode.Unavailable");
    const auto binding = source_ && registration_ ? source_->binding(*registration_) : std::nullopt;
    if (!binding)
        return {};
    if (binding->refused)
        return tr("OnHotkeyNode.Refused");
    if (binding->trigger.isEmpty())
        return {};
    luma_tr* text = luma_plugin_tr_arg(host(), "OnHotkeyNode.Trigger.%1");
    luma_tr_str(text, binding->trigger.toUtf8().constData());
    char buffer[256];
    luma_tr_end_str(text, buffer);
    return buffer;
}

void OnHotkeyNode::build(luma_ui* ui)
{
    if (const QByteArray line = status(); !line.isEmpty())
        lui_label(ui, nullptr, line.constData());
    if (const QByteArray line = assumed_layout_line(platform::keyboard_setup().watch.get()); !line.isEmpty())
        lui_label(ui, nullptr, line.constData());
    const QByteArray hotkey = lui_hotkey(ui, "!hotkey", tr("OnHotkeyNode.Hotkey"), "");
    set_editing(lui_is_editing(ui));
    // Unchanged text keeps the current registration, so rebuilding the page does not register
    // again.
    if (hotkey == hotkey_)
        return;
    hotkey_ = hotkey;
    watch();
    refresh_name();
}

void OnHotkeyNode::set_editing(bool editing)
{
    if (editing == counted_)
        return;
    counted_ = editing;
    if (editing)
        enter_hotkey_edit();
    else
        leave_hotkey_edit();
}

void OnHotkeyNode::watch()
{
    const std::optional<Combination> combination = combination_of(hotkey_sequence(hotkey_));
    HotkeySource* source = combination ? hotkey_source() : nullptr;
    std::optional<uint64_t> registration;
    // The new registration is made before the old one is removed. With no combination or no
    // source, the node ends up watching nothing.
    if (source)
        registration = source->add(*combination, engine::from_handle(handle())->node_id().toString(QUuid::WithoutBraces),
                                   this, changed);
    unwatch();
    source_ = source;
    registration_ = registration;
}

void OnHotkeyNode::unwatch()
{
    if (source_ && registration_)
        source_->remove(*registration_);
    source_ = nullptr;
    registration_.reset();
}

void OnHotkeyNode::changed(void* node, bool pressed)
{
    // Releases are ignored, and so is every press while a hotkey field has focus, so typing a
    // hotkey into a field does not fire it.
    if (!pressed || hotkey_edit_count() > 0)
        return;
    luma_event* event = luma_event_create();
    static_cast<OnHotkeyNode*>(node)->to_children(event);
    luma_event_destroy(event);
}

} // namespace luma::nodes
