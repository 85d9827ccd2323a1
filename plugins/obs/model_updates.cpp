/*
 * Turns OBS's decoded answers and events into calls on ObsModel and reports which scenes now need
 * their item lists asked for. apply_response picks the answer by comparing the request type in
 * turn, while apply_event looks the event type up in a static table of handlers. Only a
 * GetSceneList answer and a SceneCreated event return names; every other answer or event returns
 * an empty list. Each returned name already has an entry in the scene table by the time the caller
 * sees it.
 */
#include "model_updates.h"

#include <QJsonArray>
#include <QtDebug>


namespace obs {

namespace {

// A missing key or a non-string value gives an empty result, since QJsonValue::toString yields an
// empty string for both.
QByteArray text(const QJsonObject& data, const char* key)
{
    return data.value(QLatin1String(key)).toString().toUtf8();
}

// Every scene OBS lists; after a reconnect OBS may hold other items than before.
QByteArrayList listed_scenes(const ObsModel& model)
{
    // scene_ids() holds only the ids OBS currently lists, so scenes kept absent for stored
    // references are not asked for.
    QByteArrayList names;
    for (int id : model.scene_ids())
        names << model.scene(id)->name;
    return names;
}

void apply_output_state(const QJsonObject& data, ObsModel& model,
                        void (ObsModel::*set_active)(bool))
{
    // Only these two states change the flag; any other outputState, or none, leaves it as it was,
    // and the setters signal only on a real change.
    const QString state = data.value("outputState").toString();
    if (state == "OBS_WEBSOCKET_OUTPUT_STARTING")
        (model.*set_active)(true);
    else if (state == "OBS_WEBSOCKET_OUTPUT_STOPPED")
        (model.*set_active)(false);
}

using EventHandler = void (*)(ObsModel&, const QJsonObject&);

const QHash<QString, EventHandler>& event_handlers()
{
    using D = const QJsonObject&;
    // Built once, on the first call; each lambda captures nothing, so it converts to the plain
    // EventHandler function pointer.
    static const QHash<QString, EventHandler> handlers{
        {"SceneCreated", [](ObsModel& m, D d) { m.add_scene(text(d, "sceneName")); }},
        {"SceneRemoved", [](ObsModel& m, D d) { m.remove_scene(text(d, "sceneName")); }},
        {"SceneNameChanged",
         [](ObsModel& m, D d) { m.rename_scene(text(d, "oldSceneName"), text(d, "sceneName")); }},
        {"InputCreated", [](ObsModel& m, D d) { m.add_input(text(d, "inputName")); }},
        {"InputRemoved", [](ObsModel& m, D d) { m.remove_input(text(d, "inputName")); }},
        {"InputNameChanged",
         [](ObsModel& m, D d) { m.rename_input(text(d, "oldInputName"), text(d, "inputName")); }},
        {"SceneItemCreated",
         [](ObsModel& m, D d) {
             // A missing sceneItemId gives -1, the same "unknown" value SceneItem uses; a missing
             // index gives 0, which add_scene_item clamps, so the item goes first.
             m.add_scene_item(text(d, "sceneName"), text(d, "sourceName"),
                              d.value("sceneItemId").toInt(-1), d.value("sceneItemIndex").toInt());
         }},
        {"SceneItemRemoved",
         [](ObsModel& m, D d) {
             m.remove_scene_item(text(d, "sceneName"), d.value("sceneItemId").toInt(-1));
         }},
        {"SceneItemListReindexed",
         [](ObsModel& m, D d) {
             // Replaces the scene's items whole, as a GetSceneItemList answer does; elements
             // without sourceName keep the source their item id had before.
             m.apply_scene_items(text(d, "sceneName"), d.value("sceneItems").toArray());
         }},
        {"CurrentProgramSceneChanged",
         [](ObsModel& m, D d) { m.set_program_scene(text(d, "sceneName")); }},
        {"StreamStateChanged",
         [](ObsModel& m, D d) { apply_output_state(d, m, &ObsModel::set_streaming_active); }},
        {"RecordStateChanged",
         [](ObsModel& m, D d) { apply_output_state(d, m, &ObsModel::set_recording_active); }},
    };
    return handlers;
}

} // namespace

QByteArrayList apply_response(ObsModel& model, const QString& request_type,
                              const QJsonObject& data, const QByteArray& tag)
{
    // Handled apart because every listed scene must have its items asked for again. The program
    // scene is set after the list so its name already has an id; unknown names are ignored by
    // set_program_scene.
    if (request_type == "GetSceneList") {
        model.apply_scene_list(data.value("scenes").toArray());
        model.set_program_scene(text(data, "currentProgramSceneName"));
        return listed_scenes(model);
    }
    // For GetSceneItemList the scene comes from tag, not from data; request types not named here
    // change nothing and return no names.
    if (request_type == "GetInputList")
        model.apply_input_list(data.value("inputs").toArray());
    else if (request_type == "GetSceneItemList")
        model.apply_scene_items(tag, data.value("sceneItems").toArray());
    else if (request_type == "GetStreamStatus")
        model.set_streaming_active(data.value("outputActive").toBool());
    else if (request_type == "GetRecordStatus")
        model.set_recording_active(data.value("outputActive").toBool());
    return {};
}

QByteArrayList apply_event(ObsModel& model, const QString& event_type, const QJsonObject& data)
{
    const auto handler = event_handlers().constFind(event_type);
    if (handler == event_handlers().cend()) {
        // The subscribed groups bring many events the model has no use for (volume changes
        // while a slider moves): debug level keeps them out of the log file.
        qDebug("OBS: ignoring event %s", qUtf8Printable(event_type));
        return {};
    }
    (*handler)(model, data);
    // A new scene's items are asked for as after the full scene list.
    return event_type == "SceneCreated" ? QByteArrayList{text(data, "sceneName")} : QByteArrayList{};
}

} // namespace obs
