#include "rack_manager_p.h"

#include "model/rack.h"

#include <QSet>

namespace luma::engine {

namespace {

QSet<const RackManager*>& existing()
{
    static QSet<const RackManager*> racks;
    return racks;
}

} // namespace

RackManager::Impl::Impl(const QUuid& id, model::Rack& rack, const NodeManagers& managers)
    : rack(rack), id(id), name(rack.name().toUtf8())
{
    routing.enabled = rack.is_enabled();
    root = std::make_unique<ChildrenEventRouter>(rack.children(), managers, routing);
    sink.set_route(root.get(), [this](EventScope event) {
        if (routing.history)
            routing.history->record(EventHistory::Hop::entered, {}, nullptr, *event);
        root->dispatch(0, std::move(event));
    });
    QObject::connect(root.get(), &ChildrenEventRouter::event_returned, &sink,
                     [this](const EventScope& event) {
                         if (routing.history)
                             routing.history->record(EventHistory::Hop::reached_end, {}, nullptr, *event);
                     });
    QObject::connect(&rack, &model::Rack::is_enabled_changed, &sink,
                     [this](bool is_enabled) { routing.enabled = is_enabled; });
    QObject::connect(&rack, &model::Rack::name_changed, &sink,
                     [this](const QString& new_name) { name = new_name.toUtf8(); });
}

RackManager::RackManager(const QUuid& id, model::Rack& rack, const NodeManagers& managers,
                         QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(id, rack, managers))
{
    existing().insert(this);
}

RackManager::~RackManager()
{
    existing().remove(this);
}

bool RackManager::exists(const RackManager* rack)
{
    return existing().contains(rack);
}

const QUuid& RackManager::id() const { return impl_->id; }
model::Rack& RackManager::rack() const { return impl_->rack; }
EventSink& RackManager::sink() const { return impl_->sink; }
const QByteArray& RackManager::name_utf8() const { return impl_->name; }
EventHistory* RackManager::history() const { return impl_->history.get(); }

void RackManager::set_history_on(bool on)
{
    if (on == bool(impl_->history))
        return;
    impl_->history = on ? std::make_unique<EventHistory>() : nullptr;
    impl_->routing.history = impl_->history.get();
    emit history_toggled(on);
}

} // namespace luma::engine
