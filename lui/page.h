// Page: the UI side of a PropertySurface, attached with set_page. Main thread. Owned by its
// PropertySurface; owns the Surface with the page's widgets. A pass makes a GenerateContext,
// emits the PropertySurface's build with it and lays out what was declared.
// The page turns its fields' rebuild requests into the PropertySurface's rebuilds: queued
// (next event-loop pass), delayed (500 ms, only when nothing is pending) or immediate.
#pragma once

#include "surface.h"

#include "engine/property_surface.h"

#include <QTimer>

namespace luma::engine {
class NodeManager;
class ProjectManager;
class PropertyCollectionCommandManager;
} // namespace luma::engine

namespace luma::lui {

class Page : public QObject, public engine::SurfacePage {
    Q_OBJECT
public:
    // racks: where lui_select_rack finds racks; null offers none.
    Page(engine::PropertySurface& owner, Editing editing,
         const engine::ProjectManager* racks = nullptr);

    QWidget* widget() const { return surface_.widget(); }
    // Its fields' rebuild requests arrive through its invalidated signal.
    Surface& surface() { return surface_; }
    void run_pass(engine::PropertySurface& owner) override;

private:
    void rebuild_later(InvalidateMode mode);

    engine::PropertySurface& owner_;
    Surface surface_;
    QTimer delay_;
};

// Attaches a new page to surface and returns it.
Page& attach_page(engine::PropertySurface& surface, Editing editing,
                  const engine::ProjectManager* racks = nullptr);
// A page whose edits go into manager's history (plugin preferences: a collection page).
Page& attach_collection_page(engine::PropertySurface& surface,
                             engine::PropertyCollectionCommandManager& manager);
// The page of the node node_id: its edits are node property commands in the project's
// history, so they stay valid when the node's objects are re-made.
Page& attach_node_page(engine::ProjectManager& project, const QUuid& node_id);
// Attaches node pages to every node of project, now and as nodes are added.
void attach_node_pages(engine::ProjectManager& project);

// The widget of surface's page; null when no page is attached.
QWidget* page_widget(const engine::PropertySurface& surface);

} // namespace luma::lui
