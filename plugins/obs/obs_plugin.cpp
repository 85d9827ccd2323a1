// The OBS plugin: its description, its node kinds and migrations, and the preferences page
// that follows the shared client's connection.
#include "migrations.h"
#include "output_nodes.h"
#include "plugin_state.h"
#include "scene_nodes.h"
#include "source_nodes.h"

namespace luma::sdk {

// The plugin's id, display name and icon resource path.
const About about{"io.ostrand.obs", "OBS", ":/io.ostrand.obs/obs.png"};

std::unique_ptr<PluginState> make_state()
{
    // One plugin-wide state; ObsNode takes its shared client from it.
    return std::make_unique<obs::PluginState>();
}

void register_kinds(KindRegistrar& kinds)
{
    using namespace obs;
    // Each RowKind pairs a node class with one table row: these four share OutputSourceNode and
    // differ only in the row's flags.
    kinds.add<RowKind<OutputSourceNode, on_recording_started>>();
    kinds.add<RowKind<OutputSourceNode, on_recording_stopped>>();
    kinds.add<RowKind<OutputSourceNode, on_stream_started>>();
    kinds.add<RowKind<OutputSourceNode, on_stream_stopped>>();
    kinds.add<SceneEnteredNode>();
    kinds.add<SceneLeftNode>();
    kinds.add<GetCurrentSceneNode>();
    kinds.add<GoToSceneNode>();
    kinds.add<IfSceneActiveNode>();
    // Show and hide share one class; the row decides which.
    kinds.add<RowKind<ItemVisibilityNode, show_source>>();
    kinds.add<RowKind<ItemVisibilityNode, hide_source>>();
    // One class serves every input action; each row gives its own kind.
    kinds.add<RowKind<InputActionNode, mute_source>>();
    kinds.add<RowKind<InputActionNode, unmute_source>>();
    kinds.add<RowKind<InputActionNode, play_media>>();
    kinds.add<RowKind<InputActionNode, pause_media>>();
    kinds.add<RowKind<InputActionNode, stop_media>>();
    kinds.add<RowKind<InputActionNode, restart_media>>();
    kinds.add<RowKind<InputActionNode, next_media>>();
    kinds.add<RowKind<InputActionNode, previous_media>>();
    kinds.add<RowKind<OutputActionNode, start_recording>>();
    kinds.add<RowKind<OutputActionNode, stop_recording>>();
    kinds.add<RowKind<OutputActionNode, start_streaming>>();
    kinds.add<RowKind<OutputActionNode, stop_streaming>>();
    // Last, the migrations that turn nodes of retired kinds into the kinds added above.
    register_migrations(kinds);
}

} // namespace luma::sdk
