// The node kinds about OBS's outputs: sources that fire when recording or streaming starts
// or stops, and actions that start or stop them. Main thread.
#pragma once

#include "obs_node.h"

namespace obs {

// A source kind's row: the kind, which output to watch and which change fires.
struct OutputSource {
    luma::sdk::Kind kind;
    bool recording; // else streaming
    bool started;   // fires when the output starts, else when it stops
};

// Recording flag turning true; the model sets it true on OBS's STARTING state.
inline constexpr OutputSource on_recording_started{
    {"io.ostrand.obs.onrecordingstarted", "OnRecordingStartedNode.Name", luma::sdk::Category::sources},
    true, true};
// Recording flag turning false, set on OBS's STOPPED state.
inline constexpr OutputSource on_recording_stopped{
    {"io.ostrand.obs.onrecordingstopped", "OnRecordingStoppedNode.Name", luma::sdk::Category::sources},
    true, false};
inline constexpr OutputSource on_stream_started{
    {"io.ostrand.obs.onstreamstarted", "OnStreamStartedNode.Name", luma::sdk::Category::sources},
    false, true};
inline constexpr OutputSource on_stream_stopped{
    {"io.ostrand.obs.onstreamstopped", "OnStreamStoppedNode.Name", luma::sdk::Category::sources},
    false, false};

class OutputSourceNode : public ObsNode {
public:
    OutputSourceNode(luma_node* node, const OutputSource& row);
};

// An action kind's row: the kind and the request type sent through request_action.
struct OutputAction {
    luma::sdk::Kind kind;
    const char* request; // "StartRecord" …
};

inline constexpr OutputAction start_recording{
    {"io.ostrand.obs.startrecording", "StartRecordingNode.Name", luma::sdk::Category::actions},
    "StartRecord"};
inline constexpr OutputAction stop_recording{
    {"io.ostrand.obs.stoprecording", "StopRecordingNode.Name", luma::sdk::Category::actions},
    "StopRecord"};
inline constexpr OutputAction start_streaming{
    {"io.ostrand.obs.startstreaming", "StartStreamingNode.Name", luma::sdk::Category::actions},
    "StartStream"};
inline constexpr OutputAction stop_streaming{
    {"io.ostrand.obs.stopstreaming", "StopStreamingNode.Name", luma::sdk::Category::actions},
    "StopStream"};

class OutputActionNode : public ObsNode {
public:
    // row_ refers to one of the inline constexpr rows above, objects of static storage, so the
    // reference stays valid for the node's whole life.
    OutputActionNode(luma_node* node, const OutputAction& row) : ObsNode(node, row.kind), row_(row) {}

    // The page holds only the status line; the node has no settings.
    void build(luma_ui* ui) override { status_line(ui); }
    void on_event(luma_event* event) override;

private:
    const OutputAction& row_;
};

} // namespace obs
