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
    register_kind<CompareNode>(load);
    register_kind<CountKind<CountNode::Block>>(load);
    register_kind<CountKind<CountNode::DiscreteTime>>(load);
    register_kind<CountKind<CountNode::RollingTime>>(load);
    register_kind<CountKind<CountNode::ChildReset>>(load);
    register_count_migration(load);
    register_kind<DebounceNode>(load);
    register_kind<DelayNode>(load);
    register_kind<DisplayNode>(load);
    register_kind<EvaluateNode>(load);
    register_kind<ForkNode>(load);
    register_kind<ForwardNode>(load);
    register_kind<LoopNode>(load);
    register_kind<CustomNode>(load);
    register_kind<FileChangedNode>(load);
    register_kind<OnHotkeyNode>(load);
    register_kind<PlaySoundNode>(load);
    register_kind<RateLimitKind<RateLimitNode::Queue>>(load);
    register_kind<RateLimitKind<RateLimitNode::Earliest>>(load);
    register_kind<RateLimitKind<RateLimitNode::Latest>>(load);
    register_rate_limit_migration(load);
    register_kind<ReadTextNode>(load);
    register_kind<ReceiveNode>(load);
    register_kind<RunProgramNode>(load);
    register_kind<SendNode>(load);
    register_kind<SequentialNode>(load);
    register_kind<SpeakNode>(load);
    register_kind<StopNode>(load);
    register_kind<StopSoundsNode>(load);
    register_kind<TriggerHotkeyNode>(load);
    register_kind<WebRequestNode>(load);
    register_kind<WriteTextNode>(load);
    return 0;
}

} // namespace luma::nodes
