// Conversions between the opaque handles of the C interface and the host objects behind
// them. The C types of sinks, stores, nodes and racks are never defined: their pointers are
// the objects.
#pragma once

#include "event_sink.h"
#include "property_store.h"
#include "luma.h"

namespace luma::engine {

class NodeInstance;
class RackManager;

inline EventSink* from_handle(luma_sink* sink)
{
    return reinterpret_cast<EventSink*>(sink);
}

inline luma_sink* to_handle(EventSink* sink)
{
    return reinterpret_cast<luma_sink*>(sink);
}

inline PropertyStore* from_handle(luma_store* store)
{
    return reinterpret_cast<PropertyStore*>(store);
}

inline luma_store* to_handle(PropertyStore* store)
{
    return reinterpret_cast<luma_store*>(store);
}

inline NodeInstance* from_handle(luma_node* node)
{
    return reinterpret_cast<NodeInstance*>(node);
}

inline luma_node* to_handle(NodeInstance* node)
{
    return reinterpret_cast<luma_node*>(node);
}

inline RackManager* from_handle(luma_rack* rack)
{
    return reinterpret_cast<RackManager*>(rack);
}

inline luma_rack* to_handle(RackManager* rack)
{
    return reinterpret_cast<luma_rack*>(rack);
}

} // namespace luma::engine
