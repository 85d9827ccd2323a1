// RackManager: the running side of one rack (the object behind luma_rack): its sink, its
// enabled flag and name as the engine sees them, and the router over its nodes, which it
// keeps in step with the project's notifier. Main thread. Owns the sink, the router and,
// while it is on, the rack's event history; the model rack and the manager map must outlive
// it.
// Signal: history_toggled(on) after the history was switched on or off.
#pragma once

#include "children_event_router.h"
#include "event_sink.h"

#include <QObject>

#include <memory>

namespace luma::model {
class Rack;
}

namespace luma::engine {

class RackManager : public QObject {
    Q_OBJECT
public:
    RackManager(const QUuid& id, model::Rack& rack, const NodeManagers& managers,
                QObject* parent = nullptr);
    ~RackManager() override;

    const QUuid& id() const;
    model::Rack& rack() const;
    // Posting here sends an event into the rack's top-level nodes.
    EventSink& sink() const;
    // The rack's name as UTF-8, NUL-terminated; valid until the rack is renamed.
    const QByteArray& name_utf8() const;

    // The rack's event history, null while it is off (the default: recording costs time on
    // every hop). Switching it off forgets what it held.
    EventHistory* history() const;
    void set_history_on(bool on);

    // Whether rack is a rack manager that still exists. Plugins keep rack handles from their
    // pages; a rack removed before the page is built again leaves such a handle dangling.
    static bool exists(const RackManager* rack);

    class Impl;

signals:
    void history_toggled(bool on);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::engine
