// PropertySurface's state. Main thread; private to the engine.
#pragma once

#include "property_surface.h"

#include <QTimer>

namespace luma::engine {

class PropertySurface::Impl {
public:
    Impl(model::PropertyCollection& collection, QString prefix)
        : store(std::move(prefix), collection) {}

    PropertyStore store;
    QTimer timer; // the scheduled rebuild
    std::unique_ptr<SurfacePage> page;
};

} // namespace luma::engine
