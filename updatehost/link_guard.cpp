#include "link_guard.h"

#include <QStringList>

namespace luma::updatehost {

namespace {

// More links followed than this is a loop; the system would refuse it as well.
constexpr int max_links_followed = 40;

QStringList parts_of(const QString& path)
{
    return path.split('/', Qt::SkipEmptyParts);
}

} // namespace

bool link_stays_inside(const QString& name, const QString& target, const Links& links)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    QStringList at = parts_of(name);
    at.removeLast(); // a link's target is relative to the folder holding it
    QStringList ahead = parts_of(target);
    int followed = 0;
    while (!ahead.isEmpty()) {
        const QString part = ahead.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (at.isEmpty())
                return false;
            at.removeLast();
            continue;
        }
        at << part;
        const auto link = links.constFind(at.join('/'));
        if (link == links.cend())
            continue;
        if (++followed > max_links_followed || link->startsWith('/'))
            return false;
        at.removeLast();
        ahead = parts_of(*link) + ahead;
    }
    return true;
}

} // namespace luma::updatehost
