#include "flow_nodes.h"

namespace luma::nodes {

void StopNode::name(char* buffer)
{
    write_name(buffer, tr("StopNode.Name"));
}

} // namespace luma::nodes
