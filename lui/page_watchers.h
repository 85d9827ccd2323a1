// PageWatchers: the one connection between a notifier (a project, a plugin's preferences) and
// every page of it that watches without widgets. Main thread. Made on first use as a child
// of the notifier and deleted with it; the Declarations it serves unregister themselves.
// It hands a property change to the pages of the property's owner and a rack's new name to
// the pages whose select-rack field chose that rack, so a change costs a hash lookup, not a
// call to every page.
#pragma once

#include "model/notifier.h"

#include <QMultiHash>
#include <QObject>

namespace luma::lui {

class Declarations;

class PageWatchers : public QObject {
public:
    static PageWatchers& of(model::Notifier& notifier);

    // page hears the property changes of owner's collection, until unwatch_owner.
    void watch_owner(const QUuid& owner, Declarations* page) { owners_.insert(owner, page); }
    void unwatch_owner(const QUuid& owner, Declarations* page) { owners_.remove(owner, page); }
    // page hears the renames of rack, until unwatch_rack.
    void watch_rack(const QUuid& rack, Declarations* page) { racks_.insert(rack, page); }
    void unwatch_rack(const QUuid& rack, Declarations* page) { racks_.remove(rack, page); }

private:
    explicit PageWatchers(model::Notifier& notifier);

    QMultiHash<QUuid, Declarations*> owners_;
    QMultiHash<QUuid, Declarations*> racks_;
};

} // namespace luma::lui
