// The retired rate-limit and count kinds: one kind with a mode became one kind per mode.
#include "timing_nodes.h"

namespace luma::nodes {

namespace {

// Writes id into the 256-byte buffer when index names one of ids; false otherwise.
template <size_t N>
bool pick_kind(const Kind (&kinds)[N], int32_t index, char* new_id)
{
    if (index < 0 || size_t(index) >= N)
        return false;
    copy_to_buffer(kinds[index].id, new_id);
    return true;
}

bool map_rate_limit(void*, luma_store* store, char* new_id)
{
    luma_store_set_float(store, "!delay", luma_store_get_float(store, "io.ostrand.ratelimit.delay"));
    return pick_kind(rate_limit_kinds, luma_store_get_int(store, "io.ostrand.ratelimit.mode"), new_id);
}

bool map_count(void*, luma_store* store, char* new_id)
{
    const char* property = luma_store_get_string(store, "io.ostrand.count.property");
    luma_store_set_string(store, "!property", property ? property : "");
    luma_store_set_int(store, "!count", luma_store_get_int(store, "io.ostrand.count.count"));
    luma_store_set_float(store, "!seconds", luma_store_get_float(store, "io.ostrand.count.seconds"));
    return pick_kind(count_kinds, luma_store_get_int(store, "io.ostrand.count.mode"), new_id);
}

} // namespace

void register_rate_limit_migration(luma_load* load)
{
    const luma_migration_def def{"io.ostrand.ratelimit", nullptr, map_rate_limit};
    luma_register_node_migration(load, &def);
}

void register_count_migration(luma_load* load)
{
    const luma_migration_def def{"io.ostrand.count", nullptr, map_count};
    luma_register_node_migration(load, &def);
}

} // namespace luma::nodes
