// StartupMarker: a file per process, "reopening-<process id>" in the data folder, while that
// process reopens the last project at start-up. Main thread. A marker left by a process that
// no longer runs means that start ended abnormally inside the reopen (a damaged file, a
// crashing plugin), so the next start skips the reopen instead of failing the same way
// again. Markers of processes that still run belong to other instances starting right now
// and are none of this start's business.
#pragma once

#include <QString>

namespace luma::base {

class StartupMarker {
public:
    explicit StartupMarker(QString folder);

    // Whether a start that has ended left its marker behind; removes every such marker.
    bool take_markers_of_ended_starts() const;
    // Marks this process as reopening.
    void write() const;
    void remove() const;

private:
    QString folder_;
    QString path_;
};

} // namespace luma::base
