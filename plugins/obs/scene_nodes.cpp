/*
 * Builds the scene node kinds on top of ObsNode's shared model and client. SceneNode keeps one
 * Reference, which it passes through pick, load_reference and save_reference, and it titles itself
 * from label_of. The entered and left sources react to the model's program_scene_changed signal.
 * The getter and the filter read the model's program scene when an event arrives, and the go-to
 * action queues a request on the shared client.
 */
#include "scene_nodes.h"

#include "sdk/plugin.h"

namespace obs {

using luma::sdk::tr;

namespace {

QByteArray scene_name(const ObsModel& model, int id)
{
    const Entry* entry = model.scene(id);
    return entry ? entry->name : QByteArray();
}

} // namespace

// entered_ selects which side of a program-scene change is matched: the new scene for entered, the
// previous scene for left.
SceneChangeNode::SceneChangeNode(luma_node* node, const luma::sdk::Kind& kind, bool entered)
    : SceneNode(node, kind, any_scene_reference), entered_(entered)
{
    QObject::connect(&model(), &ObsModel::program_scene_changed, receiver(),
                     [this](int previous) { program_scene_changed(previous); });
}

void SceneChangeNode::name(char* buffer)
{
    const char* base = entered_ ? "ObsOnSceneEnteredNode.Name" : "ObsOnSceneLeftNode.Name";
    // E.g. for entered, the title is "ObsOnSceneEnteredNode.Name.%1" with a scene and
    // "ObsOnSceneEnteredNode.Name.Any" without one.
    write_scene_name(buffer, (QByteArray(base) + ".%1").constData(), (QByteArray(base) + ".Any").constData());
}

void SceneChangeNode::program_scene_changed(int previous)
{
    const int current = model().program_scene();
    const int watched = entered_ ? current : previous;
    // None matches every change, and an id matches the watched side. Free form compares the
    // expression's value, evaluated without an event, to the watched scene's current name. E.g.
    // entered, id 3, program 2→3: watched is 3, so the node fires with the names of scenes 2 and
    // 3.
    bool matches = !scene_.is_set() || scene_.id == watched;
    if (scene_.id == Reference::free_form)
        matches = resolve(scene_, model(), true, nullptr) == scene_name(model(), watched);
    if (matches)
        fire({{"left scene", scene_name(model(), previous)},
              {"entered scene", scene_name(model(), current)}});
}

// key_ starts at the translated default so that name() has a key before build first runs.
GetCurrentSceneNode::GetCurrentSceneNode(luma_node* node)
    : ObsNode(node, kind), key_(tr("GetCurrentSceneNode.DefaultKey"))
{
}

void GetCurrentSceneNode::name(char* buffer)
{
    write_name(buffer, "GetCurrentSceneNode.Name.%1", {key_});
}

void GetCurrentSceneNode::build(luma_ui* ui)
{
    status_line(ui);
    // Each build replaces key_ with the field's value, and refresh_name puts it into the node's
    // title.
    key_ = lui_text(ui, "key", tr("GetCurrentSceneNode.KeyField"), tr("GetCurrentSceneNode.DefaultKey"));
    refresh_name();
}

void GetCurrentSceneNode::on_event(luma_event* event)
{
    // Without a program scene entry in the model the key is left unset, but the event is still
    // passed on.
    if (const Entry* scene = model().scene(model().program_scene()))
        luma_event_set(event, key_.constData(), scene->name.constData());
    to_parent(event);
}

void SceneNode::build(luma_ui* ui)
{
    status_line(ui);
    // scene_ takes the page's current choice on every build, so save and the node's title follow
    // the newest choice.
    scene_ = pick(ui, model(), reference_, scene_);
    refresh_name();
}

void SceneNode::load(luma_store* store)
{
    scene_ = load_reference(store, model(), reference_);
}

void SceneNode::save(luma_store* store)
{
    save_reference(store, model(), reference_, scene_);
}

void SceneNode::write_scene_name(char* buffer, const char* name_key, const char* none_key) const
{
    if (scene_.is_set())
        write_name(buffer, name_key, {label_of(scene_, model(), true)});
    else
        write_name(buffer, none_key, {});
}

void GoToSceneNode::name(char* buffer)
{
    write_scene_name(buffer, "ObsGoToSceneNode.Name.%1", "ObsGoToSceneNode.Name.None");
}

void GoToSceneNode::on_event(luma_event* event)
{
    // An empty target sends nothing: this covers none, an id without an entry, or an expression
    // that yields "". The event goes on to the parent either way.
    const QByteArray target = resolve(scene_, model(), true, event);
    if (!target.isEmpty())
        client().set_current_program_scene(target);
    to_parent(event);
}

void IfSceneActiveNode::name(char* buffer)
{
    write_scene_name(buffer, "ObsIfSceneActiveNode.Name.%1", "ObsIfSceneActiveNode.Name.None");
}

void IfSceneActiveNode::on_event(luma_event* event)
{
    bool active = false;
    const Entry* program = model().scene(model().program_scene());
    // Free form compares names and a set id compares ids; none never passes, so children get no
    // events.
    if (scene_.id == Reference::free_form)
        active = program && resolve(scene_, model(), true, event) == program->name;
    else if (scene_.is_set())
        active = scene_.id == model().program_scene();
    if (active)
        to_children(event);
}

} // namespace obs
