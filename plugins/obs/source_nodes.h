// The node kinds that act on OBS's inputs: show or hide a scene item, mute or unmute an
// input, and the six media actions. Main thread.
#pragma once

#include "obs_node.h"
#include "reference.h"

namespace obs {

// One row per visibility node kind: the kind it registers, whether it shows or hides, and the
// translation keys for its name.
struct ItemVisibility {
    luma::sdk::Kind kind;
    bool enabled; // show, else hide
    // Gets the scene label as %1 and the source label as %2, in that order, from
    // ItemVisibilityNode::name.
    const char* name_key;
    // Used while the scene or the source is still unset.
    const char* none_key;
};

inline constexpr ItemVisibility show_source{
    {"io.ostrand.obs.showsource", "ShowSourceNode.Name", luma::sdk::Category::actions}, true,
    "ShowSourceNode.Name.%1.%2", "ShowSourceNode.Name.None"};
inline constexpr ItemVisibility hide_source{
    {"io.ostrand.obs.hidesource", "HideSourceNode.Name", luma::sdk::Category::actions}, false,
    "HideSourceNode.Name.%1.%2", "HideSourceNode.Name.None"};

class ItemVisibilityNode : public ObsNode {
public:
    ItemVisibilityNode(luma_node* node, const ItemVisibility& row);

    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void load(luma_store* store) override;
    void save(luma_store* store) override;

private:
    // Held by reference, so the row must outlive the node, as the inline constexpr rows in this
    // header do.
    const ItemVisibility& row_;
    // Either reference may be free-form: the scene is then found by name per event, and the source
    // is matched by name against that scene's items.
    Reference scene_;
    Reference source_;
};

// One row per input action kind; the six media kinds differ only in kind, keys and media_action
// string.
struct InputAction {
    luma::sdk::Kind kind;
    // The reference kind that the picker, load and save use: input_reference for mute and unmute,
    // source_reference for the media kinds.
    const ReferenceKind* reference;
    const char* name_key;
    const char* none_key;
    // Read only when media_action is null.
    bool muted;             // mute kinds: the state to set
    // Converted from Latin-1 and passed to OBS unchanged as the media action to trigger.
    const char* media_action; // media kinds: the action; null for the mute kinds
};

// Mute sets muted to true and unmute to false; both leave media_action null, so on_event takes the
// mute path.
inline constexpr InputAction mute_source{
    {"io.ostrand.obs.mutesource", "MuteSourceNode.Name", luma::sdk::Category::actions},
    &input_reference, "MuteSourceNode.Name.%1", "MuteSourceNode.Name.None", true, nullptr};
inline constexpr InputAction unmute_source{
    {"io.ostrand.obs.unmutesource", "UnmuteSourceNode.Name", luma::sdk::Category::actions},
    &input_reference, "UnmuteSourceNode.Name.%1", "UnmuteSourceNode.Name.None", false, nullptr};
inline constexpr InputAction play_media{
    {"io.ostrand.obs.playmedia", "PlayMediaNode.Name", luma::sdk::Category::actions},
    &source_reference, "PlayMediaNode.Name.%1", "PlayMediaNode.Name.None", false,
    "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PLAY"};
inline constexpr InputAction pause_media{
    {"io.ostrand.obs.pausemedia", "PauseMediaNode.Name", luma::sdk::Category::actions},
    &source_reference, "PauseMediaNode.Name.%1", "PauseMediaNode.Name.None", false,
    "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PAUSE"};
inline constexpr InputAction stop_media{
    {"io.ostrand.obs.stopmedia", "StopMediaNode.Name", luma::sdk::Category::actions},
    &source_reference, "StopMediaNode.Name.%1", "StopMediaNode.Name.None", false,
    "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_STOP"};
inline constexpr InputAction restart_media{
    {"io.ostrand.obs.restartmedia", "RestartMediaNode.Name", luma::sdk::Category::actions},
    &source_reference, "RestartMediaNode.Name.%1", "RestartMediaNode.Name.None", false,
    "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_RESTART"};
inline constexpr InputAction next_media{
    {"io.ostrand.obs.nextmedia", "NextMediaNode.Name", luma::sdk::Category::actions},
    &source_reference, "NextMediaNode.Name.%1", "NextMediaNode.Name.None", false,
    "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_NEXT"};
inline constexpr InputAction previous_media{
    {"io.ostrand.obs.previousmedia", "PreviousMediaNode.Name", luma::sdk::Category::actions},
    &source_reference, "PreviousMediaNode.Name.%1", "PreviousMediaNode.Name.None", false,
    "OBS_WEBSOCKET_MEDIA_INPUT_ACTION_PREVIOUS"};

class InputActionNode : public ObsNode {
public:
    InputActionNode(luma_node* node, const InputAction& row);

    void name(char* buffer) override;
    void build(luma_ui* ui) override;
    void on_event(luma_event* event) override;
    void load(luma_store* store) override;
    void save(luma_store* store) override;

private:
    // A reference into one of the rows above, which have static storage.
    const InputAction& row_;
    Reference input_;
};

} // namespace obs
