#include "builtin_nodes.h"

#include "flow_nodes.h"

namespace luma::nodes {

int32_t load_builtin_nodes(luma_load* load)
{
    register_kind<DisplayNode>(load);
    register_kind<ForkNode>(load);
    register_kind<ForwardNode>(load);
    register_kind<LoopNode>(load);
    register_kind<CustomNode>(load);
    register_kind<ReceiveNode>(load);
    register_kind<SendNode>(load);
    register_kind<SequentialNode>(load);
    register_kind<StopNode>(load);
    return 0;
}

} // namespace luma::nodes
