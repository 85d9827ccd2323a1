#include "page_watchers.h"

#include "declarations.h"

namespace luma::lui {

namespace {

// Calls call(page) for each page watching key, as long as it still does: a page that asks for
// a pass may be rebuilt at once, and so stop or start watching, while this runs.
template <typename Call>
void each_page(const QMultiHash<QUuid, Declarations*>& pages, const QUuid& key, Call call)
{
    const QList<Declarations*> found = pages.values(key);
    for (Declarations* page : found) {
        if (pages.contains(key, page))
            call(*page);
    }
}

} // namespace

PageWatchers& PageWatchers::of(model::Notifier& notifier)
{
    if (auto* made = notifier.findChild<PageWatchers*>(QString(), Qt::FindDirectChildrenOnly))
        return *made;
    return *new PageWatchers(notifier);
}

PageWatchers::PageWatchers(model::Notifier& notifier) : QObject(&notifier)
{
    connect(&notifier, &model::Notifier::property_changed, this,
            [this](const QUuid& owner, const QString& key) {
                each_page(owners_, owner, [&key](Declarations& page) { page.property_changed(key); });
            });
    connect(&notifier, &model::Notifier::rack_name_changed, this,
            [this](const QUuid& rack, const QString&) {
                each_page(racks_, rack, [&rack](Declarations& page) { page.rack_renamed(rack); });
            });
}

} // namespace luma::lui
