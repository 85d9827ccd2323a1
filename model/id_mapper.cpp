/*
 * Maps each document id once and caches the result, so repeated mentions map alike; an id taken by
 * a rack or node is replaced by random ids until one is free.
 */
#include "id_mapper.h"

#include "project.h"

namespace luma::model {

bool IdMapper::in_project(const QUuid& id) const
{
    return project_->racks().contains(id) || project_->nodes().contains(id);
}

QUuid IdMapper::map(const QUuid& id)
{
    if (!project_ || id.isNull())
        return id;
    if (auto it = mapped_.constFind(id); it != mapped_.constEnd())
        return *it;
    QUuid result = id;
    while (in_project(result))
        result = QUuid::createUuid();
    mapped_.insert(id, result);
    return result;
}

} // namespace luma::model
