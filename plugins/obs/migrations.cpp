#include "migrations.h"

#include "reference.h"

#include "sdk/names.h"
#include "sdk/node_kind.h"

namespace obs {

namespace {

// "!source" from the retired kind's own reference key (nothing when it is missing).
void move_source(luma_store* store, const char* old_key)
{
    const QByteArray source = retired_reference(store, old_key);
    if (!source.isNull())
        luma_store_set_string(store, "!source", source.constData());
}

// The successor chosen by an int mode: 0 the first, 1 the second, anything else fails.
bool by_mode(luma_store* store, const char* mode_key, const char* first, const char* second,
             char* new_id)
{
    const int32_t mode = luma_store_get_int(store, mode_key);
    if (mode != 0 && mode != 1)
        return false;
    luma::sdk::copy_name(mode == 0 ? first : second, new_id);
    return true;
}

// Both output kinds kept their mode under the show/hide kind's key. Written whole (it is not
// their own), a project file reads it back under the node's own kind id, so look there
// first.
bool by_output_mode(luma_store* store, const char* retired, const char* start, const char* stop,
                    char* new_id)
{
    constexpr char mode_key[] = "io.ostrand.obs.showhidesource.mode";
    const QByteArray as_read = QByteArray(retired) + '.' + mode_key;
    const char* key = luma_store_has_int(store, as_read.constData()) ? as_read.constData() : mode_key;
    return by_mode(store, key, start, stop, new_id);
}

bool reset_source(void*, luma_store* store, char* new_id)
{
    move_source(store, "io.ostrand.obs.resetsource.source");
    luma::sdk::copy_name("io.ostrand.obs.restartmedia", new_id);
    return true;
}

bool mute_unmute_source(void*, luma_store* store, char* new_id)
{
    move_source(store, "io.ostrand.obs.muteunmutesource.source");
    return by_mode(store, "io.ostrand.obs.muteunmutesource.mode", "io.ostrand.obs.mutesource",
                   "io.ostrand.obs.unmutesource", new_id);
}

bool show_hide_source(void*, luma_store* store, char* new_id)
{
    if (luma_store_has_string(store, "io.ostrand.obs.showhidesource.scene"))
        luma_store_set_string(store, "!scene",
                              luma_store_get_string(store, "io.ostrand.obs.showhidesource.scene"));
    move_source(store, "io.ostrand.obs.showhidesource.source");
    return by_mode(store, "io.ostrand.obs.showhidesource.mode", "io.ostrand.obs.showsource",
                   "io.ostrand.obs.hidesource", new_id);
}

bool start_stop_recording(void*, luma_store* store, char* new_id)
{
    return by_output_mode(store, "io.ostrand.obs.startstoprecording", "io.ostrand.obs.startrecording",
                          "io.ostrand.obs.stoprecording", new_id);
}

bool start_stop_streaming(void*, luma_store* store, char* new_id)
{
    return by_output_mode(store, "io.ostrand.obs.startstopstreaming", "io.ostrand.obs.startstreaming",
                          "io.ostrand.obs.stopstreaming", new_id);
}

} // namespace

void register_migrations(luma::sdk::KindRegistrar& kinds)
{
    kinds.add_migration("io.ostrand.obs.resetsource", reset_source);
    kinds.add_migration("io.ostrand.obs.muteunmutesource", mute_unmute_source);
    kinds.add_migration("io.ostrand.obs.showhidesource", show_hide_source);
    kinds.add_migration("io.ostrand.obs.startstoprecording", start_stop_recording);
    kinds.add_migration("io.ostrand.obs.startstopstreaming", start_stop_streaming);
}

} // namespace obs
