// StartupMarker: a file holding the process id while the last project is being reopened at
// start-up. Main thread. A marker left by a process that no longer runs means that start
// ended abnormally inside the reopen (a damaged file, a crashing plugin), so the next start
// skips the reopen instead of failing the same way again. A marker whose process still runs
// belongs to another instance starting right now and is none of this start's business.
#pragma once

#include <QString>

namespace luma::app {

class StartupMarker {
public:
    explicit StartupMarker(QString path) : path_(std::move(path)) {}

    // Whether a start that has ended left its marker behind.
    bool left_by_ended_start() const;
    // Marks this process as reopening.
    void write() const;
    void remove() const;

private:
    QString path_;
};

} // namespace luma::app
