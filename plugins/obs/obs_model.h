// ObsModel: what the client knows of OBS: scenes, inputs, the items of each scene, the
// program scene and the recording and streaming flags. Main thread; owned by SocketClient.
//
// Signals:
// - scenes_changed / sources_changed: one pass of the event loop after any change of the
//   scene / input table (a burst of changes gives one signal);
// - scene_items_changed(scene_id): at once, after a scene's item list changed;
// - program_scene_changed(previous_scene_id): after the program scene changed;
// - recording_active_changed / streaming_active_changed: after the flag changed.
//
// Ids are never reused and entries never deleted (see NameTable), so ids held by nodes stay
// valid across OBS's renames, removals and restarts.
#pragma once

#include "name_table.h"

#include <QJsonArray>
#include <QObject>
#include <QTimer>

namespace obs {

class ObsModel : public QObject {
    Q_OBJECT
public:
    explicit ObsModel(QObject* parent = nullptr);

    int scene_id(const QByteArray& name) const { return scenes_.id_of(name); }
    int input_id(const QByteArray& name) const { return inputs_.id_of(name); }
    // The id of name, made (absent from OBS) when unknown: a stored reference waits there
    // until OBS reports the name.
    int ensure_scene(const QByteArray& name) { return scenes_.ensure(name); }
    int ensure_input(const QByteArray& name) { return inputs_.ensure(name); }
    const Entry* scene(int id) const { return scenes_.entry(id); }
    const Entry* input(int id) const { return inputs_.entry(id); }
    const QList<int>& scene_ids() const { return scenes_.order(); }
    const QList<int>& input_ids() const { return inputs_.order(); }
    int program_scene() const { return program_scene_; }
    bool is_recording_active() const { return recording_active_; }
    bool is_streaming_active() const { return streaming_active_; }

    // Updates from OBS's answers and events (used by SocketClient).
    void apply_scene_list(const QJsonArray& scenes);
    void apply_input_list(const QJsonArray& inputs);
    void apply_scene_items(const QByteArray& scene, const QJsonArray& items);
    void add_scene(const QByteArray& name);
    void remove_scene(const QByteArray& name);
    void rename_scene(const QByteArray& old_name, const QByteArray& new_name);
    void add_input(const QByteArray& name);
    void remove_input(const QByteArray& name);
    void rename_input(const QByteArray& old_name, const QByteArray& new_name);
    void add_scene_item(const QByteArray& scene, const QByteArray& source, int scene_item_id,
                        int index);
    void remove_scene_item(const QByteArray& scene, int scene_item_id);
    void set_program_scene(const QByteArray& name);
    void set_recording_active(bool active);
    void set_streaming_active(bool active);

signals:
    void scenes_changed();
    void scene_items_changed(int scene_id);
    void sources_changed();
    void program_scene_changed(int previous_scene_id);
    void recording_active_changed();
    void streaming_active_changed();

private:
    // The scene's entry when its item list is loaded, else null.
    Entry* loaded_scene(const QByteArray& name);

    NameTable scenes_{"scene"};
    NameTable inputs_{"input"};
    int program_scene_ = -1;
    bool recording_active_ = false;
    bool streaming_active_ = false;
    QTimer scenes_timer_;
    QTimer sources_timer_;
};

} // namespace obs
