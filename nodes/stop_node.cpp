/*
 * Gives the stop node its translated display name.
 */
#include "flow_nodes.h"

namespace luma::nodes {

void StopNode::name(char* buffer)
{
    copy_to_buffer(tr("StopNode.Name"), buffer);
}

} // namespace luma::nodes
