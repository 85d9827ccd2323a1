// Page: the UI side of a PropertySurface, attached with set_page. Main thread. Owned by its
// PropertySurface. A pass makes a GenerateContext, emits the PropertySurface's build with
// it and, while the page is on screen, lays out what was declared.
// The page turns its fields' rebuild requests into the PropertySurface's rebuilds: queued
// (next event-loop pass), delayed (500 ms, only when nothing is pending) or immediate.
//
// Why widgets only on screen: every node's page runs its passes (that is how the node reads
// its settings), but only the page someone looks at needs widgets, which cost tens of
// kilobytes per node. A PageView shows the page: the first view makes the widgets and fills
// them at once, the last one to go releases them. Without widgets the page's declarations
// watch the values, so it rebuilds on the same changes.
#pragma once

#include "declarations.h"
#include "page_widgets.h"

#include "engine/property_surface.h"

#include <QTimer>

namespace luma::engine {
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

    // The page's widgets and their fields while it is on screen; null otherwise. Its fields'
    // rebuild requests arrive through the surface's invalidated signal.
    PageWidgets* surface() const { return shown_.get(); }
    QWidget* widget() const { return shown_ ? shown_->widget() : nullptr; }
    void run_pass(engine::PropertySurface& owner) override;

private:
    friend class PageView;
    // The first view makes the widgets with make.
    void add_view(MakePageWidgets make);
    void remove_view();
    void rebuild_later(InvalidateMode mode);

    engine::PropertySurface& owner_;
    const Editing editing_;
    Declarations declarations_;
    std::unique_ptr<PageWidgets> shown_;
    QTimer* delay_ = nullptr; // made on the first delayed request
    int views_ = 0;
    bool in_pass_ = false;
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

} // namespace luma::lui
