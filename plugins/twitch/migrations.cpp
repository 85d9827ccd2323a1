/*
 * Registers migrations that turn nodes of three retired Twitch kinds into current kinds. Each
 * migration first copies the settings its successors read into new "!" keys in the same store. It
 * then picks the successor id by index from a stored mode or operation int. A migration returns
 * false, leaving new_id untouched, when that int falls outside its successor list.
 */
#include "migrations.h"

#include "sdk/names.h"

#include <array>
#include <span>

namespace twitch {

namespace {

// The successor named by the int under key: its index in successors; any other value fails.
bool by_index(luma_store* store, const char* key, std::span<const char* const> successors,
              char* new_id)
{
    // Negative values and values at or past the list's size fail, e.g. a mode of 2 with two
    // successors.
    const int32_t index = luma_store_get_int(store, key);
    if (index < 0 || size_t(index) >= successors.size())
        return false;
    luma::sdk::copy_name(successors[size_t(index)], new_id);
    return true;
}

// Copies only when the old string exists, so an absent setting leaves the new key unset. The old
// key stays in the store.
void move_string(luma_store* store, const char* from, const char* to)
{
    if (luma_store_has_string(store, from))
        luma_store_set_string(store, to, luma_store_get_string(store, from));
}

bool delete_message(void*, luma_store* store, char* new_id)
{
    static constexpr std::array<const char*, 2> successors{"io.ostrand.twitch.deletemessage2",
                                                           "io.ostrand.twitch.clearchat"};
    return by_index(store, "io.ostrand.twitch.deletemessage.mode", successors, new_id);
}

bool raid_channel(void*, luma_store* store, char* new_id)
{
    static constexpr std::array<const char*, 2> successors{"io.ostrand.twitch.raidchannel2",
                                                           "io.ostrand.twitch.cancelraid"};
    // The copy runs before the successor is chosen, so it happens even when the mode is out of
    // range and the migration fails.
    move_string(store, "io.ostrand.twitch.raidchannel.channel", "!channel");
    return by_index(store, "io.ostrand.twitch.raidchannel.mode", successors, new_id);
}

bool set_viewer_status(void*, luma_store* store, char* new_id)
{
    // Order is the meaning of the stored operation int: 0 picks ban, 2 picks timeout, 7 picks
    // unvip.
    static constexpr std::array<const char*, 8> successors{
        "io.ostrand.twitch.banviewer", "io.ostrand.twitch.unbanviewer",
        "io.ostrand.twitch.timeoutviewer", "io.ostrand.twitch.untimeoutviewer",
        "io.ostrand.twitch.modviewer", "io.ostrand.twitch.unmodviewer",
        "io.ostrand.twitch.vipviewer", "io.ostrand.twitch.unvipviewer"};
    move_string(store, "io.ostrand.twitch.setviewerstatus.user", "!user");
    move_string(store, "io.ostrand.twitch.setviewerstatus.timeoutsecs", "!timeoutsecs");
    move_string(store, "io.ostrand.twitch.setviewerstatus.reason", "!reason");
    return by_index(store, "io.ostrand.twitch.setviewerstatus.operation", successors, new_id);
}

} // namespace

void register_migrations(luma::sdk::KindRegistrar& kinds)
{
    kinds.add_migration("io.ostrand.twitch.deletemessage", delete_message);
    kinds.add_migration("io.ostrand.twitch.raidchannel", raid_channel);
    kinds.add_migration("io.ostrand.twitch.setviewerstatus", set_viewer_status);
}

} // namespace twitch
