// IdMapper: keeps ids read from a document apart from the ids of the project they are read
// into (pasting and importing). Main thread, lives for one read.
// An id that already exists in the project is replaced by a fresh random one, and every
// later mention of the same id in that read gets the same replacement; other ids are kept.
// Without a project (reading a whole project file) every id is kept.
#pragma once

#include <QHash>
#include <QUuid>

namespace luma::model {

class Project;

class IdMapper {
public:
    explicit IdMapper(const Project* project = nullptr) : project_(project) {}

    QUuid map(const QUuid& id);

private:
    bool in_project(const QUuid& id) const;

    const Project* project_;
    // Every id seen so far and what it became, so that ids the read itself adds to the
    // project are not remapped when they are mentioned again.
    QHash<QUuid, QUuid> mapped_;
};

} // namespace luma::model
