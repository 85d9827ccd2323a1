#include "property_surface.h"

namespace luma::engine {

PropertySurface::PropertySurface(model::PropertyCollection& collection, QString prefix,
                                 QObject* parent)
    : QObject(parent), store_(std::move(prefix), collection)
{
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &PropertySurface::rebuild);
}

PropertySurface::~PropertySurface() = default;

void PropertySurface::set_prefix(const QString& prefix)
{
    store_ = PropertyStore(prefix, store_.collection());
}

void PropertySurface::set_page(std::unique_ptr<SurfacePage> page)
{
    page_ = std::move(page);
}

void PropertySurface::invalidate()
{
    if (!timer_.isActive())
        timer_.start();
}

void PropertySurface::rebuild()
{
    timer_.stop();
    if (page_)
        page_->run_pass(*this);
}

} // namespace luma::engine
