/*
 * Runs one rack. Impl wires the sink into the router, so an event posted to the sink enters the
 * router, and records entering and end-reaching events while a history is on. It follows the
 * project's notifier to keep the router's enabled flag, the cached UTF-8 name and the router's
 * children in step. The connections use the sink as their context object, so they end with it. A
 * set of live managers lets exists check handles.
 */
#include "rack_manager_p.h"

#include "model/rack.h"

#include <QSet>

namespace luma::engine {

namespace {

// A function-local static, so the set exists before the first manager registers.
QSet<const RackManager*>& existing()
{
    static QSet<const RackManager*> racks;
    return racks;
}

} // namespace

RackManager::Impl::Impl(const QUuid& id, model::Rack& rack, const NodeManagers& managers)
    : rack(rack), id(id), name(rack.name().toUtf8()),
      router(id, rack, managers, [this](const EventScope& event) {
          if (history)
              history->record(EventHistory::Hop::reached_end, {}, nullptr, *event);
      })
{
    // The router starts from the model's current flag; later changes come through the notifier.
    router.set_enabled(rack.is_enabled());
    sink.set_route(&router, [this](EventScope event) {
        if (history)
            history->record(EventHistory::Hop::entered, {}, nullptr, *event);
        router.enter(std::move(event));
    });
    // A rack outside a project never changes under its manager.
    model::Notifier* notifier = rack.address().notifier;
    if (!notifier)
        return;
    // The notifier reports every rack of the project, so only signals carrying this rack's id
    // apply.
    QObject::connect(notifier, &model::Notifier::rack_is_enabled_changed, &sink,
                     [this](const QUuid& rack_id, bool is_enabled) {
                         if (rack_id == this->id)
                             router.set_enabled(is_enabled);
                     });
    QObject::connect(notifier, &model::Notifier::rack_name_changed, &sink,
                     [this](const QUuid& rack_id, const QString& new_name) {
                         if (rack_id == this->id)
                             name = new_name.toUtf8();
                     });
    // Added and removed children are passed to the router for any owner.
    QObject::connect(notifier, &model::Notifier::added, &sink,
                     [this](const QUuid& owner, const QUuid&, size_t index) { router.added(owner, index); });
    QObject::connect(notifier, &model::Notifier::removed, &sink,
                     [this](const QUuid& owner, const QUuid& removed, size_t) { router.removed(owner, removed); });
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
    // Setting the current state does nothing and emits no signal, so an existing history is kept.
    if (on == bool(impl_->history))
        return;
    impl_->history = on ? std::make_unique<EventHistory>() : nullptr;
    // The router is given the same pointer, null when off.
    impl_->router.set_history(impl_->history.get());
    emit history_toggled(on);
}

} // namespace luma::engine
