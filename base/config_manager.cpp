/*
 * One static instance serves the whole process. Each setter stores a new value and emits its
 * change signal only when it differs from the stored one, so a confirmation that repeats a value
 * wakes no listener.
 */
#include "config_manager.h"

namespace luma::base {

ConfigManager& ConfigManager::instance()
{
    static ConfigManager manager;
    return manager;
}

void ConfigManager::set_autosave_enabled(bool enabled)
{
    if (enabled == autosave_enabled_)
        return;
    autosave_enabled_ = enabled;
    emit is_autosave_enabled_changed();
}

void ConfigManager::set_autosave_minutes(int32_t minutes)
{
    if (minutes == autosave_minutes_)
        return;
    autosave_minutes_ = minutes;
    emit autosave_minutes_changed();
}

void ConfigManager::set_remote(const remote::Settings& settings)
{
    if (settings == remote_)
        return;
    remote_ = settings;
    emit remote_changed();
}

} // namespace luma::base
