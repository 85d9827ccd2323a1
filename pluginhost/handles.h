// Conversions between the opaque handles of the C interface and the host objects behind
// them. The C types are never defined for sinks and stores: their pointers are the objects.
#pragma once

#include "engine/event_sink.h"
#include "engine/property_store.h"
#include "include/luma.h"

namespace luma::pluginhost {

inline engine::EventSink* from_handle(luma_sink* sink)
{
    return reinterpret_cast<engine::EventSink*>(sink);
}

inline luma_sink* to_handle(engine::EventSink* sink)
{
    return reinterpret_cast<luma_sink*>(sink);
}

inline engine::PropertyStore* from_handle(luma_store* store)
{
    return reinterpret_cast<engine::PropertyStore*>(store);
}

inline luma_store* to_handle(engine::PropertyStore* store)
{
    return reinterpret_cast<luma_store*>(store);
}

} // namespace luma::pluginhost
