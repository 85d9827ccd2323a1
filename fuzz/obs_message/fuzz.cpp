// Fuzz entry for what OBS sends: one message (op 5 event, op 7 answer, op 9 batch answer)
// applied to a model that already knows a few scenes, inputs and items.
#include "model_updates.h"

#include "../quiet_log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

void apply_answer(obs::ObsModel& model, const QJsonObject& answer)
{
    obs::apply_response(model, answer.value("requestType").toString(),
                        answer.value("responseData").toObject(), "Scene A");
}

// Every listed entry is present, listed once and found again by its name; every item's
// source exists.
void check(const obs::ObsModel& model)
{
    for (const bool scenes : {true, false}) {
        const QList<int>& ids = scenes ? model.scene_ids() : model.input_ids();
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const obs::Entry* entry = scenes ? model.scene(ids[i]) : model.input(ids[i]);
            if (!entry || entry->status == obs::Entry::Absent || ids.indexOf(ids[i]) != i)
                __builtin_trap();
            if ((scenes ? model.scene_id(entry->name) : model.input_id(entry->name)) != ids[i])
                __builtin_trap();
        }
    }
    for (int id : model.scene_ids()) {
        for (const obs::SceneItem& item : model.scene(id)->items) {
            if (!model.input(item.source_id))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silence_logs();
    obs::ObsModel model;
    model.apply_scene_list(QJsonArray{QJsonObject{{"sceneName", "Scene A"}}, QJsonObject{{"sceneName", "Scene B"}}});
    model.apply_input_list(QJsonArray{QJsonObject{{"inputName", "Color"}}});
    model.apply_scene_items("Scene A", QJsonArray{QJsonObject{{"sourceName", "Color"}, {"sceneItemId", 1}}});

    const QJsonObject message =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))).object();
    const QJsonObject d = message.value("d").toObject();
    switch (message.value("op").toInt(-1)) {
    case 5:
        obs::apply_event(model, d.value("eventType").toString(), d.value("eventData").toObject());
        break;
    case 7:
        apply_answer(model, d);
        break;
    case 9:
        for (const QJsonValue& result : d.value("results").toArray())
            apply_answer(model, result.toObject());
        break;
    default:
        break;
    }
    check(model);
    return 0;
}
