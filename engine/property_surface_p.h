// PropertySurface's state. Main thread; private to the engine.
#pragma once

#include "property_surface.h"

namespace luma::engine {

class PropertySurface::Impl {
public:
    Impl(model::PropertyCollection& collection, QString prefix)
        : store(std::move(prefix), collection) {}

    PropertyStore store;
    std::unique_ptr<SurfacePage> page;
    std::function<void(lui::GenerateContext&)> builder;
    // Its place in the queue of scheduled rebuilds; -1 when none is scheduled.
    qsizetype scheduled = -1;
};

} // namespace luma::engine
