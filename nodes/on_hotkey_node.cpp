#include "keyboard_nodes.h"

#include "hotkey_watcher.h"
#include "key_table.h"
#include "keyboard_service.h"

#include "platform/keyboard_setup.h"

namespace luma::nodes {

OnHotkeyNode::~OnHotkeyNode()
{
    set_editing(false);
    unwatch();
}

void OnHotkeyNode::name(char* buffer)
{
    if (hotkey_.isEmpty())
        return;
    luma_tr* text = luma_plugin_tr_arg(host(), "OnHotkeyNode.Name.%1");
    luma_tr_str(text, hotkey_.constData());
    luma_tr_end_str(text, buffer);
}

void OnHotkeyNode::build(luma_ui* ui)
{
    const platform::KeyboardSetup& keyboard = platform::keyboard_setup();
    if (!keyboard.watch && !keyboard.portal)
        lui_label(ui, nullptr, tr(keyboard.wayland ? "OnHotkeyNode.UnavailableWayland" : "OnHotkeyNode.Unavailable"));
    const QByteArray hotkey = lui_hotkey(ui, "!hotkey", tr("OnHotkeyNode.Hotkey"), "");
    set_editing(lui_is_editing(ui));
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
    HotkeyWatcher* watcher = combination ? hotkey_watcher() : nullptr;
    std::optional<uint64_t> registration;
    if (watcher)
        registration = watcher->add(*combination, this, changed);
    unwatch();
    watcher_ = watcher;
    registration_ = registration;
}

void OnHotkeyNode::unwatch()
{
    if (watcher_ && registration_)
        watcher_->remove(*registration_);
    watcher_ = nullptr;
    registration_.reset();
}

void OnHotkeyNode::changed(void* node, bool pressed)
{
    if (!pressed || hotkey_edit_count() > 0)
        return;
    luma_event* event = luma_event_create();
    static_cast<OnHotkeyNode*>(node)->to_children(event);
    luma_event_destroy(event);
}

} // namespace luma::nodes
