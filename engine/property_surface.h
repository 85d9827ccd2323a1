// PropertySurface: the engine side of one property page (a node's or a plugin's settings).
// Main thread. Views a collection it does not own, through a store under the page's prefix.
// Signal: build, on every rebuild, with the context the build callback declares fields in,
// after the builder (set_builder); the owner of the page sets the builder (a kind's
// build_ui) or connects the signal (a plugin's preferences builder).
//
// Why a page interface: the widgets that run a pass live in the UI builder, which sits above
// the engine. It attaches itself with set_page; without a page a rebuild has nothing to run.
#pragma once

#include "property_store.h"

#include <QObject>

#include <functional>
#include <memory>

namespace luma::lui {
class GenerateContext;
}

namespace luma::engine {

class PropertySurface;

// Runs one pass of a page: makes a context, emits surface.build with it, lays out the result.
class SurfacePage {
public:
    virtual ~SurfacePage() = default;
    virtual void run_pass(PropertySurface& surface) = 0;
};

class PropertySurface : public QObject {
    Q_OBJECT
public:
    PropertySurface(model::PropertyCollection& collection, QString prefix,
                    QObject* parent = nullptr);
    ~PropertySurface() override;

    const QString& prefix() const;
    void set_prefix(const QString& prefix);
    const PropertyStore& store() const;
    model::PropertyCollection& collection() const;

    void set_page(std::unique_ptr<SurfacePage> page);
    SurfacePage* page() const;

    // The owner's builder, called on every rebuild before build is emitted: a node's kind,
    // without a connection per node.
    void set_builder(std::function<void(lui::GenerateContext&)> builder);
    // Calls the builder, then emits build. Called by the page's pass.
    void run_build(lui::GenerateContext& context);

    // Schedules a rebuild on the next event-loop pass (once, however often it is called).
    void invalidate();
    // Rebuilds now and cancels a scheduled rebuild.
    void rebuild();
    bool rebuild_pending() const;

    class Impl;

signals:
    void build(luma::lui::GenerateContext& context);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace luma::engine
