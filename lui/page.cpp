#include "page.h"

#include "generate_context.h"

#include "engine/node_manager.h"
#include "engine/property_commands.h"

namespace luma::lui {

Page::Page(engine::PropertySurface& owner, Editing editing, const engine::ProjectManager* racks)
    : owner_(owner), surface_(owner.collection(), std::move(editing), racks)
{
    delay_.setSingleShot(true);
    delay_.setInterval(500);
    connect(&delay_, &QTimer::timeout, &owner_, &engine::PropertySurface::rebuild);
    connect(&surface_, &Surface::invalidated, this, &Page::rebuild_later);
}

void Page::rebuild_later(InvalidateMode mode)
{
    switch (mode) {
    case InvalidateMode::Queued:
        owner_.invalidate();
        break;
    case InvalidateMode::Delayed:
        if (!owner_.rebuild_pending() && !delay_.isActive())
            delay_.start();
        break;
    case InvalidateMode::Immediate:
        owner_.rebuild();
        break;
    }
}

void Page::run_pass(engine::PropertySurface& owner)
{
    delay_.stop();
    surface_.run_pass(owner.prefix(), [&owner](GenerateContext& context) {
        emit owner.build(context);
    });
}

Page& attach_page(engine::PropertySurface& surface, Editing editing,
                  const engine::ProjectManager* racks)
{
    auto page = std::make_unique<Page>(surface, std::move(editing), racks);
    Page& attached = *page;
    surface.set_page(std::move(page));
    return attached;
}

Page& attach_collection_page(engine::PropertySurface& surface,
                             engine::PropertyCollectionCommandManager& manager)
{
    return attach_page(surface, {&manager, [&manager](const QString& key, model::PropertyValue value) {
                                     return manager.property_command(key, std::move(value));
                                 }});
}

Page& attach_node_page(engine::ProjectManager& project, const QUuid& node_id)
{
    model::Project& model = project.project();
    const MakeCommand make = [&model, node_id](const QString& key, model::PropertyValue value) {
        return engine::node_property_command(model, node_id, key, std::move(value));
    };
    return attach_page(project.node_manager(node_id)->surface(), {&project.commands(), make},
                       &project);
}

void attach_node_pages(engine::ProjectManager& project)
{
    for (const QUuid& id : project.node_managers().keys())
        attach_node_page(project, id);
    QObject::connect(&project, &engine::ProjectManager::node_added, &project,
                     [&project](const QUuid& id) { attach_node_page(project, id); });
}

QWidget* page_widget(const engine::PropertySurface& surface)
{
    const auto* page = dynamic_cast<const Page*>(surface.page());
    return page ? page->widget() : nullptr;
}

} // namespace luma::lui
