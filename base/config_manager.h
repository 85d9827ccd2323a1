// ConfigManager: the application preferences as last confirmed, for whoever acts on them
// (start-up update check, autosave, backups, the notification area, keyboard timing).
// Main thread; one process-wide instance. Every value is zero or off until the first
// confirmation.
// Signals: is_autosave_enabled_changed, autosave_minutes_changed and remote_changed when a
// confirmation changed that value.
#pragma once

#include "remote/server.h"

#include <QObject>

namespace luma::base {

class ConfigManager : public QObject {
    Q_OBJECT
public:
    static ConfigManager& instance();

    bool check_for_updates = false;
    bool minimize_to_tray = false;
    int32_t save_versions = 0;
    int32_t input_poll_ms = 0;
    int32_t input_gap_ms = 0;

    bool is_autosave_enabled() const { return autosave_enabled_; }
    int32_t autosave_minutes() const { return autosave_minutes_; }
    void set_autosave_enabled(bool enabled);
    void set_autosave_minutes(int32_t minutes);
    // The remote-control server's settings (off until the first confirmation).
    const remote::Settings& remote() const { return remote_; }
    void set_remote(const remote::Settings& settings);

signals:
    void is_autosave_enabled_changed();
    void autosave_minutes_changed();
    void remote_changed();

private:
    bool autosave_enabled_ = false;
    int32_t autosave_minutes_ = 0;
    remote::Settings remote_;
};

} // namespace luma::base
