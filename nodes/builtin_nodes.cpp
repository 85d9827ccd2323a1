/*
 * Registers the executable's built-in node kinds through one registrar that takes their icons from
 * a single resource folder.
 */
#include "builtin_nodes.h"

#include "action_nodes.h"
#include "filter_nodes.h"
#include "flow_nodes.h"
#include "keyboard_nodes.h"
#include "sound_nodes.h"
#include "speak_node.h"
#include "timing_nodes.h"

namespace luma::nodes {

int32_t load_builtin_nodes(luma_load* load)
{
    // The registrar gets the load step, the host and the icon folder prefix, so each add call only
    // needs the kind's type.
    KindRegistrar kinds(load, host(), ":/luma/icons/nodes/");
    kinds.add<CompareNode>();
    // Count is four kinds, one per mode, each wrapped in CountKind; rate limit below is three
    // kinds the same way.
    kinds.add<CountKind<CountNode::Block>>();
    kinds.add<CountKind<CountNode::DiscreteTime>>();
    kinds.add<CountKind<CountNode::RollingTime>>();
    kinds.add<CountKind<CountNode::ChildReset>>();
    // Each migration is registered straight on the load step, right after the kinds of its family.
    register_count_migration(load);
    kinds.add<DebounceNode>();
    kinds.add<DelayNode>();
    kinds.add<DisplayNode>();
    kinds.add<EvaluateNode>();
    kinds.add<ForkNode>();
    kinds.add<ForwardNode>();
    kinds.add<LoopNode>();
    kinds.add<CustomNode>();
    kinds.add<FileChangedNode>();
    kinds.add<OnHotkeyNode>();
    kinds.add<PlaySoundNode>();
    kinds.add<RateLimitKind<RateLimitNode::Queue>>();
    kinds.add<RateLimitKind<RateLimitNode::Earliest>>();
    kinds.add<RateLimitKind<RateLimitNode::Latest>>();
    register_rate_limit_migration(load);
    kinds.add<ReadTextNode>();
    kinds.add<ReceiveNode>();
    kinds.add<RunProgramNode>();
    kinds.add<SendNode>();
    kinds.add<SequentialNode>();
    kinds.add<SpeakNode>();
    kinds.add<StopNode>();
    kinds.add<StopSoundsNode>();
    kinds.add<TriggerHotkeyNode>();
    kinds.add<WebRequestNode>();
    kinds.add<WriteTextNode>();
    return 0;
}

} // namespace luma::nodes
