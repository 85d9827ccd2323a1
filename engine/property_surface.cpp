#include "property_surface_p.h"

#include <QTimer>

#include <vector>

namespace luma::engine {

namespace {

// The scheduled rebuilds of every page, run by one 0 ms timer: a project holds a page per
// node, and a timer object per page would cost more than the rest of the page's state.
// Rebuilds run in the order they were scheduled; those scheduled while the queue runs wait
// for the next event-loop pass, as with a timer of their own.
class RebuildQueue {
public:
    static RebuildQueue& instance()
    {
        // Never destroyed: pages may outlive the application object, which a timer may not.
        static auto* queue = new RebuildQueue;
        return *queue;
    }

    // slot: where the surface keeps its place in the queue.
    void schedule(PropertySurface& surface, qsizetype& slot)
    {
        slot = qsizetype(queue_.size());
        queue_.push_back({&surface, &slot});
        if (!running_ && !timer_.isActive())
            timer_.start();
    }

    void cancel(qsizetype& slot)
    {
        queue_[size_t(slot)] = {};
        slot = -1;
    }

private:
    RebuildQueue()
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { run(); });
    }

    void run()
    {
        running_ = true;
        const size_t due = queue_.size();
        // Entries are read by index: a rebuild may schedule (and so grow the queue) or
        // destroy other pages (which clear their entries).
        for (size_t i = 0; i < due; ++i) {
            if (PropertySurface* surface = queue_[i].surface)
                surface->rebuild();
        }
        queue_.erase(queue_.begin(), queue_.begin() + qsizetype(due));
        for (size_t i = 0; i < queue_.size(); ++i) {
            if (queue_[i].surface)
                *queue_[i].slot = qsizetype(i);
        }
        running_ = false;
        if (!queue_.empty())
            timer_.start();
    }

    struct Entry {
        PropertySurface* surface = nullptr; // null once cancelled
        qsizetype* slot = nullptr;
    };
    std::vector<Entry> queue_;
    QTimer timer_;
    bool running_ = false;
};

} // namespace

PropertySurface::PropertySurface(model::PropertyCollection& collection, QString prefix,
                                 QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(collection, std::move(prefix)))
{
}

PropertySurface::~PropertySurface()
{
    if (impl_->scheduled >= 0)
        RebuildQueue::instance().cancel(impl_->scheduled);
}

const QString& PropertySurface::prefix() const { return impl_->store.prefix(); }
const PropertyStore& PropertySurface::store() const { return impl_->store; }
model::PropertyCollection& PropertySurface::collection() const { return impl_->store.collection(); }
SurfacePage* PropertySurface::page() const { return impl_->page.get(); }
bool PropertySurface::rebuild_pending() const { return impl_->scheduled >= 0; }

void PropertySurface::set_prefix(const QString& prefix)
{
    impl_->store = PropertyStore(prefix, impl_->store.collection());
}

void PropertySurface::set_page(std::unique_ptr<SurfacePage> page)
{
    impl_->page = std::move(page);
}

void PropertySurface::set_builder(std::function<void(lui::GenerateContext&)> builder)
{
    impl_->builder = std::move(builder);
}

void PropertySurface::run_build(lui::GenerateContext& context)
{
    if (impl_->builder)
        impl_->builder(context);
    emit build(context);
}

void PropertySurface::invalidate()
{
    if (impl_->scheduled < 0)
        RebuildQueue::instance().schedule(*this, impl_->scheduled);
}

void PropertySurface::rebuild()
{
    if (impl_->scheduled >= 0)
        RebuildQueue::instance().cancel(impl_->scheduled);
    if (impl_->page)
        impl_->page->run_pass(*this);
}

} // namespace luma::engine
