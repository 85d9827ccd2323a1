/*
 * Holds the scene and input tables plus the program scene and output flags, and turns each change
 * into a signal. Table changes restart a zero-interval single-shot timer instead of emitting, so a
 * burst handled in one event-loop pass gives one scenes_changed or sources_changed. Item-list,
 * program-scene and flag changes emit at once. Partial item events apply only to scenes whose full
 * list has been loaded, so they never build on a list that was never fetched.
 */
#include "obs_model.h"

#include <QJsonObject>
#include <QtDebug>

namespace obs {

ObsModel::ObsModel(QObject* parent) : QObject(parent)
{
    // start() on a running single-shot timer restarts it, so with interval 0 it fires once, when
    // control next returns to the event loop.
    for (QTimer* timer : {&scenes_timer_, &sources_timer_}) {
        timer->setSingleShot(true);
        timer->setInterval(0);
    }
    connect(&scenes_timer_, &QTimer::timeout, this, &ObsModel::scenes_changed);
    connect(&sources_timer_, &QTimer::timeout, this, &ObsModel::sources_changed);
}

void ObsModel::apply_scene_list(const QJsonArray& scenes)
{
    qInfo("OBS model: applying full scene update from %i to %i scene(s)",
          int(scenes_.order().size()), int(scenes.size()));
    scenes_.full_update(scenes, "sceneName");
    scenes_timer_.start();
}

void ObsModel::apply_input_list(const QJsonArray& inputs)
{
    qInfo("OBS model: applying full input update from %i to %i input(s)",
          int(inputs_.order().size()), int(inputs.size()));
    inputs_.full_update(inputs, "inputName");
    sources_timer_.start();
}

void ObsModel::apply_scene_items(const QByteArray& scene, const QJsonArray& items)
{
    const int scene_id = scenes_.id_of(scene);
    Entry* entry = scenes_.entry(scene_id);
    // An answer for an unknown or absent scene changes nothing.
    if (!entry || entry->status == Entry::Absent)
        return;
    qInfo("OBS model: applying full scene item update from %i to %i item(s) in \"%s\"",
          int(entry->items.size()), int(items.size()), scene.constData());
    // Old sources keyed by OBS's item id serve elements without sourceName: old item 7 on input 3
    // stays on input 3, while an unseen id goes to an "(unknown)" input.
    QHash<int, int> old_sources;
    for (const SceneItem& item : std::as_const(entry->items))
        old_sources.insert(item.scene_item_id, item.source_id);
    entry->items.clear();
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const int scene_item_id = item.value("sceneItemId").toInt(-1);
        int source_id;
        if (item.contains("sourceName"))
            source_id = inputs_.ensure(item.value("sourceName").toString().toUtf8());
        else
            source_id = old_sources.contains(scene_item_id) ? old_sources.value(scene_item_id)
                                                             : inputs_.ensure("(unknown)");
        qInfo("  Contains \"%s\"", inputs_.entry(source_id)->name.constData());
        entry->items.append(SceneItem{source_id, scene_item_id});
    }
    // From here on add_scene_item and remove_scene_item may change this scene.
    entry->status = Entry::ItemsLoaded;
    emit scene_items_changed(scene_id);
}

void ObsModel::add_scene(const QByteArray& name)
{
    scenes_.add(name);
    scenes_timer_.start();
}

void ObsModel::remove_scene(const QByteArray& name)
{
    scenes_.remove(name);
    scenes_timer_.start();
}

void ObsModel::rename_scene(const QByteArray& old_name, const QByteArray& new_name)
{
    scenes_.rename(old_name, new_name);
    scenes_timer_.start();
}

void ObsModel::add_input(const QByteArray& name)
{
    inputs_.add(name);
    sources_timer_.start();
}

void ObsModel::remove_input(const QByteArray& name)
{
    inputs_.remove(name);
    sources_timer_.start();
}

void ObsModel::rename_input(const QByteArray& old_name, const QByteArray& new_name)
{
    inputs_.rename(old_name, new_name);
    sources_timer_.start();
}

void ObsModel::add_scene_item(const QByteArray& scene, const QByteArray& source,
                              int scene_item_id, int index)
{
    Entry* entry = loaded_scene(scene);
    if (!entry)
        return;
    qInfo("OBS model: applying partial scene item update, adding \"%s\" (%i) to \"%s\"",
          source.constData(), scene_item_id, scene.constData());
    const int source_id = inputs_.ensure(source);
    // qBound clamps the index: -1 becomes 0, and 9 in a three-item list becomes 3, an append.
    entry->items.insert(qBound(0, index, int(entry->items.size())),
                        SceneItem{source_id, scene_item_id});
    emit scene_items_changed(scenes_.id_of(scene));
}

void ObsModel::remove_scene_item(const QByteArray& scene, int scene_item_id)
{
    Entry* entry = loaded_scene(scene);
    if (!entry)
        return;
    qInfo("OBS model: applying partial scene item update, removing %i from \"%s\"",
          scene_item_id, scene.constData());
    const auto found = std::find_if(entry->items.begin(), entry->items.end(),
                                    [&](const SceneItem& item) {
                                        return item.scene_item_id == scene_item_id;
                                    });
    if (found != entry->items.end())
        entry->items.erase(found);
    // Emits even when no item had that id.
    emit scene_items_changed(scenes_.id_of(scene));
}

void ObsModel::set_program_scene(const QByteArray& name)
{
    const int id = scenes_.id_of(name);
    // An unknown name or the current scene changes nothing and sends no signal; before any program
    // scene is known the previous id sent is -1.
    if (id < 0 || id == program_scene_)
        return;
    const int previous = std::exchange(program_scene_, id);
    emit program_scene_changed(previous);
}

void ObsModel::set_recording_active(bool active)
{
    // exchange returns the old value, so the signal goes only on a real change.
    if (std::exchange(recording_active_, active) != active)
        emit recording_active_changed();
}

void ObsModel::set_streaming_active(bool active)
{
    if (std::exchange(streaming_active_, active) != active)
        emit streaming_active_changed();
}

Entry* ObsModel::loaded_scene(const QByteArray& name)
{
    Entry* entry = scenes_.entry(scenes_.id_of(name));
    return entry && entry->status == Entry::ItemsLoaded ? entry : nullptr;
}

} // namespace obs
