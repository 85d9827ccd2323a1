#include "property_surface_p.h"

namespace luma::engine {

PropertySurface::PropertySurface(model::PropertyCollection& collection, QString prefix,
                                 QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(collection, std::move(prefix)))
{
    impl_->timer.setSingleShot(true);
    impl_->timer.setInterval(0);
    connect(&impl_->timer, &QTimer::timeout, this, &PropertySurface::rebuild);
}

PropertySurface::~PropertySurface() = default;

const QString& PropertySurface::prefix() const { return impl_->store.prefix(); }
const PropertyStore& PropertySurface::store() const { return impl_->store; }
model::PropertyCollection& PropertySurface::collection() const { return impl_->store.collection(); }
SurfacePage* PropertySurface::page() const { return impl_->page.get(); }
bool PropertySurface::rebuild_pending() const { return impl_->timer.isActive(); }

void PropertySurface::set_prefix(const QString& prefix)
{
    impl_->store = PropertyStore(prefix, impl_->store.collection());
}

void PropertySurface::set_page(std::unique_ptr<SurfacePage> page)
{
    impl_->page = std::move(page);
}

void PropertySurface::invalidate()
{
    if (!impl_->timer.isActive())
        impl_->timer.start();
}

void PropertySurface::rebuild()
{
    impl_->timer.stop();
    if (impl_->page)
        impl_->page->run_pass(*this);
}

} // namespace luma::engine
