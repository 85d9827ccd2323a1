/*
 * Turns an incoming event into at most one OBS request through the shared client.
 * ItemVisibilityNode shows or hides a scene item, and InputActionNode mutes, unmutes or runs a
 * media action on an input, as its row says. References picked in the UI are stored by load and
 * save and resolved against the client's model when an event arrives. Every event then goes on to
 * the parent, whether or not a request was made.
 */
#include "source_nodes.h"

namespace obs {

ItemVisibilityNode::ItemVisibilityNode(luma_node* node, const ItemVisibility& row)
    : ObsNode(node, row.kind), row_(row)
{
}

void ItemVisibilityNode::name(char* buffer)
{
    // The two-label name needs both references; with either one unset the node shows its none
    // text.
    if (!scene_.is_set() || !source_.is_set())
        write_name(buffer, row_.none_key, {});
    else
        write_name(buffer, row_.name_key,
                   {label_of(scene_, model(), true), label_of(source_, model(), false)});
}

void ItemVisibilityNode::build(luma_ui* ui)
{
    status_line(ui);
    scene_ = pick(ui, model(), scene_reference, scene_);
    source_ = pick(ui, model(), source_reference, source_);
    refresh_name();
}

void ItemVisibilityNode::on_event(luma_event* event)
{
    const ObsModel& obs = model();
    int scene_id = scene_.id;
    // A free-form scene is looked up by the name resolved from this event. With no scene of that
    // name, scene_id becomes none, obs.scene() finds nothing and no request is sent.
    if (scene_.id == Reference::free_form) {
        const QByteArray name = resolve(scene_, obs, true, event);
        const auto found = std::find_if(obs.scene_ids().cbegin(), obs.scene_ids().cend(),
                                        [&](int id) { return obs.scene(id)->name == name; });
        scene_id = found == obs.scene_ids().cend() ? Reference::none : *found;
    }
    const Entry* scene = obs.scene(scene_id);
    if (scene && source_.is_set()) {
        const QByteArray source_name = resolve(source_, obs, false, event);
        for (const SceneItem& item : scene->items) {
            // A free-form source matches by the input name resolved from the event, otherwise by
            // the picked source id.
            const bool matches = source_.id == Reference::free_form
                                     ? obs.input(item.source_id)->name == source_name
                                     : item.source_id == source_.id;
            if (matches) {
                client().set_scene_item_enabled(scene->name, item.scene_item_id, row_.enabled);
                // Only the first matching item is switched, even when the source appears in the
                // scene more than once.
                break;
            }
        }
    }
    to_parent(event);
}

void ItemVisibilityNode::load(luma_store* store)
{
    scene_ = load_reference(store, model(), scene_reference);
    source_ = load_source_reference(store, model(), source_reference);
}

void ItemVisibilityNode::save(luma_store* store)
{
    save_reference(store, model(), scene_reference, scene_);
    save_reference(store, model(), source_reference, source_);
}

InputActionNode::InputActionNode(luma_node* node, const InputAction& row)
    : ObsNode(node, row.kind), row_(row)
{
}

void InputActionNode::name(char* buffer)
{
    if (input_.is_set())
        write_name(buffer, row_.name_key, {label_of(input_, model(), false)});
    else
        write_name(buffer, row_.none_key, {});
}

void InputActionNode::build(luma_ui* ui)
{
    status_line(ui);
    input_ = pick(ui, model(), *row_.reference, input_);
    refresh_name();
}

void InputActionNode::on_event(luma_event* event)
{
    const QByteArray input = resolve(input_, model(), false, event);
    // An empty resolved name sends nothing, and the event still goes on to the parent.
    if (!input.isEmpty()) {
        // A non-null media_action selects the media request; the mute kinds leave it null and use
        // muted instead.
        if (row_.media_action)
            client().trigger_media_input_action(input, QString::fromLatin1(row_.media_action));
        else
            client().set_input_mute(input, row_.muted);
    }
    to_parent(event);
}

void InputActionNode::load(luma_store* store)
{
    input_ = load_source_reference(store, model(), *row_.reference);
}

void InputActionNode::save(luma_store* store)
{
    save_reference(store, model(), *row_.reference, input_);
}

} // namespace obs
