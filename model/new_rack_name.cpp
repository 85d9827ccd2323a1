#include "new_rack_name.h"

#include "project.h"

#include <QSet>

namespace luma::model {

QString new_rack_name(const Project& project, const std::function<QString(int)>& numbered_name)
{
    QSet<QString> taken;
    for (const QUuid& id : project.profile().rack_ids()) {
        if (const Rack* rack = project.rack(id))
            taken.insert(rack->name());
    }
    // At most taken.size() + 1 candidates are needed, so this ends.
    for (int n = 1;; ++n) {
        QString name = numbered_name(n);
        if (!taken.contains(name))
            return name;
    }
}

} // namespace luma::model
