// RackManager's state. Main thread; private to the engine.
#pragma once

#include "rack_manager.h"

namespace luma::engine {

class RackManager::Impl {
public:
    Impl(const QUuid& id, model::Rack& rack, const NodeManagers& managers);

    model::Rack& rack;
    QUuid id;
    EventSink sink;
    QByteArray name;
    std::unique_ptr<EventHistory> history;
    RackRouter router;
};

} // namespace luma::engine
