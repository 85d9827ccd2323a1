/*
 * Shares the pad and attribute choice across gamepad nodes. The attribute is stored as a name and,
 * on the page, is an integer interned in the plugin's attribute names: load turns the name into
 * its integer, the select offers integers, and save writes the name back. A chosen pad's signals
 * run through receiver_, refreshing name and page on metadata changes and passing attribute
 * changes to the subclass hook.
 */
#include "gamepad_node.h"

#include "plugin_state.h"

#include "sdk/names.h"

#include <QList>

namespace gamepad {

using luma::sdk::tr;

namespace {

const char* const gamepad_key = "!gamepad";
const char* const attribute_key = "!attribute";

// The attribute a new node of this kind starts with.
const char* default_attribute(AttributeKind kind)
{
    switch (kind) {
    case AttributeKind::button: return "button_a";
    case AttributeKind::trigger: return "trigger_left";
    case AttributeKind::stick: return "stick_left";
    case AttributeKind::motor: return "motor_left";
    }
    return "";
}

std::optional<size_t> attribute_named(const QByteArray& name)
{
    for (size_t index = 0; index < attribute_count; ++index) {
        if (name == attributes[index].name)
            return index;
    }
    return std::nullopt;
}

} // namespace

GamepadNode::GamepadNode(luma_node* node, const luma::sdk::Kind& kind, const TargetChoice& target)
    : Node(node, kind), target_(target), gamepads_(plugin().gamepads)
{
}

void GamepadNode::name(char* buffer)
{
    const std::optional<size_t> chosen = attribute();
    Gamepad* pad = gamepad();
    // A pad with an empty attribute list has none of them, so its node shows the kind's plain
    // name.
    if (!pad || !chosen || !pad->has_attribute(*chosen)) {
        Node::name(buffer);
        return;
    }
    // E.g. "OnGamepadButtonPressNode.Name" becomes "OnGamepadButtonPressNode.Name.%1.%2", filled
    // with the attribute label and then the pad name.
    const QByteArray key = QByteArray(kind().name_key) + ".%1.%2";
    luma_tr* text = luma::sdk::tr_arg(key.constData());
    luma_tr_str(text, pad->attribute_label(*chosen).constData());
    luma_tr_str(text, pad->name().constData());
    luma_tr_end_str(text, buffer);
}

void GamepadNode::load(luma_store* store)
{
    if (!luma_store_has_string(store, attribute_key))
        return;
    attribute_id_ = plugin().attribute_names.intern(luma_store_get_string(store, attribute_key));
    // The key is rewritten as the integer so the page's select reads it; without a stored string,
    // attribute_id_ stays -1.
    luma_store_set_int(store, attribute_key, attribute_id_);
}

void GamepadNode::save(luma_store* store)
{
    const QByteArray name = plugin().attribute_names.name(attribute_id_);
    if (!name.isEmpty())
        luma_store_set_string(store, attribute_key, name.constData());
}

void GamepadNode::build_target(luma_ui* ui)
{
    // The names stay alive in pad_names while lui_select reads the pointers taken from them.
    QList<QByteArray> pad_names;
    for (size_t index = 0; index < pad_count; ++index)
        pad_names << gamepads_->gamepad(index)->name();
    QList<const char*> pad_options;
    for (const QByteArray& name : pad_names)
        pad_options << name.constData();
    // This runs on each build, and choose_gamepad ignores the pad it already has.
    choose_gamepad(lui_select(ui, gamepad_key, tr(target_.gamepad_label), pad_options.data(),
                              nullptr, pad_options.size(), target_.default_gamepad));

    // The pad's attributes of this kind, or all of them while the pad is away; the stored
    // one is always among them, so an unplugged pad does not lose the node its choice.
    AttributeNames& names = plugin().attribute_names;
    Gamepad* pad = gamepad();
    QList<size_t> offered;
    for (size_t index = 0; index < attribute_count; ++index) {
        const bool on_pad = pad && (pad->attributes().empty() || pad->has_attribute(index));
        const bool stored = attribute_id_ >= 0 && names.name(attribute_id_) == attributes[index].name;
        if (attributes[index].kind == target_.attribute_kind && (on_pad || stored))
            offered << index;
    }
    QList<QByteArray> labels;
    QList<int32_t> values;
    for (size_t index : offered) {
        labels << (pad ? pad->attribute_label(index) : QByteArray(tr(attributes[index].label_key)));
        // Option values are interned ids, so the select's result compares directly with
        // attribute_id_.
        values << names.intern(attributes[index].name);
    }
    QList<const char*> options;
    for (const QByteArray& label : labels)
        options << label.constData();
    const int chosen = lui_select(ui, attribute_key, tr(target_.attribute_label), options.data(),
                                  values.data(), options.size(),
                                  names.intern(default_attribute(target_.attribute_kind)));
    // The name is refreshed only when the choice moved.
    if (chosen != attribute_id_) {
        attribute_id_ = chosen;
        refresh_name();
    }
}

Gamepad* GamepadNode::gamepad() const
{
    return pad_ < 0 ? nullptr : gamepads_->gamepad(size_t(pad_));
}

std::optional<size_t> GamepadNode::attribute() const
{
    const std::optional<size_t> index = attribute_named(plugin().attribute_names.name(attribute_id_));
    // A stored attribute of another kind, e.g. "stick_left" on a button node, counts as none.
    if (!index || attributes[*index].kind != target_.attribute_kind)
        return std::nullopt;
    return index;
}

void GamepadNode::choose_gamepad(int pad)
{
    // Returning for the same pad keeps repeated builds from adding a second set of connections.
    if (pad == pad_)
        return;
    if (Gamepad* previous = gamepad())
        QObject::disconnect(previous, nullptr, &receiver_, nullptr);
    pad_ = pad;
    refresh_name();
    Gamepad* chosen = gamepad();
    if (!chosen)
        return;
    // receiver_ is the context, so these connections end when the node's receiver_ is destroyed.
    QObject::connect(chosen, &Gamepad::metadata_changed, &receiver_, [this] {
        refresh_name();
        // Metadata changes can change the offered attributes and their labels, so the page is
        // refreshed too.
        refresh_page();
    });
    QObject::connect(chosen, &Gamepad::attribute_changed, &receiver_,
                     [this](size_t attribute) { pad_attribute_changed(attribute); });
}

} // namespace gamepad
