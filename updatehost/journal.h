// Journal: the update host's record of what it changed in the installation, written to disk
// before each change, so that a host that starts after a crash first puts back what an
// interrupted run changed. Main thread; one per run.
//
// Why before: a change noted but not made is harmless to undo (there is nothing to put back),
// a change made but not noted could not be undone at all.
#pragma once

#include <QFile>
#include <QString>

#include <vector>

namespace luma::updatehost {

// One change: target was made (a moved-in file or link, or a created folder), and what was
// there before was moved to backup (empty when there was nothing). A scratch target is a
// folder of the run's own (its staging), removed whole when undone.
struct Change {
    QString target;
    QString backup;
    bool folder = false;
    bool scratch = false;
};

class Journal {
public:
    explicit Journal(const QString& path) : file_(path) {}

    // Puts back what the journal at path lists and removes it; nothing when there is none.
    static void recover(const QString& path);

    // Notes change on disk before it is made; false (with error) when that failed.
    bool note(const Change& change, QString& error);
    // Undoes every noted change, newest first, and removes the journal.
    void put_back();
    // Keeps the changes and removes the journal.
    void finish();

private:
    QFile file_;
    std::vector<Change> changes_;
};

} // namespace luma::updatehost
