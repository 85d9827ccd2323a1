// The node registration, node and rack families of the C interface. NULL handles and
// records are ignored, so a careless plugin cannot crash the host.
#include "engine/handles.h"
#include "engine/node_instance.h"
#include "engine/node_registry.h"
#include "engine/rack_manager.h"

using namespace luma::engine;

extern "C" {

LUMA_API void luma_register_node(luma_load* load, const luma_node_def* def)
{
    if (load && load->registry && def)
        load->registry->register_node(*load, *def);
}

LUMA_API void luma_register_node_name_key(luma_load* load, const char* kind_id, const char* name_key)
{
    if (load && load->registry && kind_id && name_key)
        load->registry->describe_node(*load, QString::fromUtf8(kind_id), QByteArray(name_key));
}

LUMA_API void luma_register_node_migration(luma_load* load, const luma_migration_def* def)
{
    if (load && load->registry && def)
        load->registry->register_migration(*load, *def);
}

LUMA_API void luma_node_invalidate_name(luma_node* node)
{
    if (node)
        from_handle(node)->refresh_name();
}

LUMA_API void luma_node_invalidate_decoration(luma_node* node)
{
    if (node)
        from_handle(node)->refresh_decoration();
}

LUMA_API void luma_node_invalidate_properties(luma_node* node)
{
    if (node)
        from_handle(node)->request_properties_update();
}

LUMA_API void luma_node_mark_modified(luma_node* node)
{
    if (node)
        from_handle(node)->report_saved_state_changed();
}

LUMA_API luma_sink* luma_node_parent_sink(luma_node* node)
{
    return node ? to_handle(&from_handle(node)->parent_sink()) : nullptr;
}

LUMA_API luma_sink* luma_node_child_sink(luma_node* node)
{
    return node ? to_handle(&from_handle(node)->child_sink()) : nullptr;
}

// A handle to a rack that has gone answers like no rack at all.
LUMA_API const char* luma_rack_name(luma_rack* rack)
{
    return RackManager::exists(from_handle(rack)) ? from_handle(rack)->name_utf8().constData() : nullptr;
}

LUMA_API luma_sink* luma_rack_sink(luma_rack* rack)
{
    return RackManager::exists(from_handle(rack)) ? to_handle(&from_handle(rack)->sink()) : nullptr;
}

} // extern "C"
